// wdlgNewSymbol: "Benutzerdefiniertes Symbol erstellen", a point designation of the user's own.
// The user enters a new key (at least five characters, held by no designation of the table as
// the catalogue compares codes: whole, trimmed, upper-cased), a description and a block name
// (no "\", "/" or ":", so that the user-symbol file lies in the user-symbol directory: the work
// directory with "DBK" as "USR"). "&OK" asks before it replaces an existing file of that name,
// checks the key again and appends the record with the fixed point defaults under the table's
// lock (a key another workstation took meanwhile is refused aloud), deletes the old file only once
// the record is stored, sends (F:KV_UserSymbol "key" "block") to the CAD program with both as
// escaped LISP strings, refreshes the popup and ends with 1. A record that cannot be stored
// shows the table's text and leaves the dialog open, the table's buffer and the old file as
// they were, and sends nothing. "&Abbrechen", Esc and the close box end with 2 and write nothing.
#pragma once

#include "lib/my_dialog_window.h"
#include "platform/com/automation_client.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace marovelion {

class KVFSSERV;

// The layout: the dialog's controls and their hooks.
class wdlgNewSymbol_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgNewSymbol_Gen(QWidget* owner);

protected:
    virtual void PBOK() {}
    // An edit's text changed, by the user or by the program.
    virtual void EditChange(QLineEdit* /*edit*/) {}

    QPushButton* oCCPBCANCEL;
    QPushButton* oCCPBOK;
    QLabel* oDCFTCODE;
    QLineEdit* oDCSLECODE;
    QLabel* oDCFTBESCHREIBUNG;
    QLineEdit* oDCSLETYPUS;
    QLabel* oDCFTBLOCKNAME;
    QLineEdit* oDCSLEBLOCKNAME;
    QLabel* oDCFTCODEEXISTS;
};

class wdlgNewSymbol : public wdlgNewSymbol_Gen {
    Q_OBJECT
public:
    using AcadLookup = std::function<platform::Result<platform::com::AutomationClient>()>;
    static void setAcadLookup(AcadLookup lookup);  // empty: the running CAD program

    wdlgNewSymbol(KVFSSERV& application, const QString& group);

    // The user-symbol file of a block name.
    QString userSymbolFile(const QString& block) const;
    bool keyAccepted() const { return keyAccepted_; }
    QString hint() const;

    void PBOK() override;
    int PBAbbruch() override;

protected:
    void showEvent(QShowEvent* event) override;
    void EditChange(QLineEdit* edit) override;

private:
    KVFSSERV& application_;
    bool keyAccepted_ = false;
};

}  // namespace marovelion
