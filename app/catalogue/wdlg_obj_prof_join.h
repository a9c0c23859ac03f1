// wdlgObjProfJoin "Objektprofile abgleichen": brings the designations of one object profile into
// another. A code the target lacks is appended with every field both tables have; a code both
// have is overwritten only with "Bei vorhandenen Festsetzungen Benutzeränderungen aus dem
// Quellprofil übernehmen" checked and only where the source row carries USERMOD. Codes compare
// by the key of the catalogue's order over the trimmed code (the engine's Upper), on both
// sides, so a row is never appended twice, not even when the source holds its code twice or
// the target holds it with a leading blank. A code is stored trimmed; a source row without a
// code is not brought over. A value the target refuses ends the join as a failed write does.
//
// The join runs under a file lock of the target. When a write fails half-way, the rows changed so
// far get their old values back and the rows appended so far are deleted again, so the target
// holds what it held before; the dialog then says why and stays open. A take-back that cannot be
// written either (a drive gone) names the designations the target may hold as the source has
// them. Either table that cannot be opened is reported the same way, with nothing written.
#pragma once

#include "lib/my_dialog_window.h"

#include "platform/base/result.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class MyServer;

namespace marovelion {

class wdlgObjProfJoin_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgObjProfJoin_Gen(QWidget* owner);

protected:
    virtual void INIT() {}

    QListWidget* oDCLSTQUELLPROFIL;
    QListWidget* oDCLSTZIELPROFIL;
    QLabel* oDCFTQUELLE;
    QLabel* oDCFTZIEL;
    QCheckBox* oDCCHKUSERMOD;
    QPushButton* oCCPBOK;
    QPushButton* oCCPBCANCEL;
    QGroupBox* oDCGB1;
    QProgressBar* oDCPROGBJOIN;
};

class wdlgObjProfJoin : public wdlgObjProfJoin_Gen {
    Q_OBJECT
public:
    // `profiles`: the profile list of the owner (the profile window's server).
    wdlgObjProfJoin(QWidget* owner, MyServer& profiles);

    void PBCANCEL();
    void PBOK();
    void INIT() override;
    void INITLISTBOX();
    void ListBoxSelect();

private:
    MyServer& profiles_;
};

// The join itself, from the table `source` into the table `target` (names as DATEI holds them);
// `progress` gets the whole-number share of source rows done. Nothing of the target changes
// when it fails.
platform::Status joinObjectProfiles(const QString& source, const QString& target, bool takeUserChanges,
                                    const std::function<void(int)>& progress = {});

}  // namespace marovelion
