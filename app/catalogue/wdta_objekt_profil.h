// The object profile manager: the list of profiles, the current one, and the commands that copy,
// make current, change, delete, export and import a profile.
//
// WDTAOBJEKTPROFIL_Gen is the layout ("wdtaObjektProfil_Gen", caption "Objektprofile");
// WDTAOBJEKTPROFIL the behaviour over its own profile list (dbObjProf of the current
// directory, the data directory). The list box shows each row's PNAME as stored, trailing
// blanks included; the list's current row follows the selection.
//
// - The current profile is read as object_profiles.h says; when the deciding store names a
//   listed profile and the other store differs, the other one is written back. A name that no
//   row bears gives the warning "Ich habe das Profil ... nicht gefunden!" and shows "Standard"
//   without storing it.
// - The current profile and every profile whose name begins with "STANDARD" (upper-cased) can
//   not be deleted; deleting erases the table files of the profile's generated table only.
// - "&Aktuell" (and a double click) stores the name in both places, then tells a designation
//   server OPENSERVER: the running "KVFSServ.Application", else a new one; none is no error.
// - Renaming the current profile stores its new name, so that it stays current; a new name the
//   settings cannot take is taken back (the box says why), so that the stored name still finds it.
// - The status bar text of the last command is kept (StatusText()) and shown in the shell's
//   status bar.
// - "Kopieren..." and "Exportieren..." act on the chosen item, whose row they find by its table
//   (DATEI) first, whatever moved the list since; after "Abgleichen..." the list stands on the
//   chosen item again.
#pragma once

#include "app/catalogue/db_obj_prof.h"
#include "lib/my_data_window.h"
#include "platform/base/result.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <memory>

namespace marovelion {

class MYSHELLWINDOW;

class WDTAOBJEKTPROFIL_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit WDTAOBJEKTPROFIL_Gen(QWidget* owner, int controlId = 0);

    // The value of the list control, as the window's field access reads and writes it.
    QString LSTPROFILE() const;
    void LSTPROFILE(const QString& value);

protected:
    virtual void PBOK() {}
    virtual void PBNEU() {}
    virtual void PBAKTUELL() {}
    virtual void PBEINSTELL() {}
    virtual void PBLOESCHEN() {}
    virtual void PBEXPORT() {}
    virtual void PBIMPORT() {}
    virtual void PBJOIN() {}
    virtual void ListBoxSelect() {}
    virtual void ListBoxClick() {}

    QLabel* oDCFTAKTPROFIL;
    QListWidget* oDCLSTPROFILE;
    QLabel* oDCFTINFO;
    QPushButton* oCCPBNEU;
    QPushButton* oCCPBAKTUELL;
    QPushButton* oCCPBEINSTELL;
    QPushButton* oCCPBLOESCHEN;
    QPushButton* oCCPBEXPORT;
    QPushButton* oCCPBIMPORT;
    QPushButton* oCCPBOK;
    QPushButton* oCCPBJOIN;
};

class WDTAOBJEKTPROFIL : public WDTAOBJEKTPROFIL_Gen {
    Q_OBJECT
public:
    explicit WDTAOBJEKTPROFIL(QWidget* owner);
    ~WDTAOBJEKTPROFIL() override;

    void REFRESHVIEW();
    void REFRESHINFOS();
    void CHKPBLOESCHEN();
    void PBOK() override;
    void PBNEU() override;
    void PBAKTUELL() override;
    void PBEINSTELL() override;
    void PBLOESCHEN() override;
    void PBEXPORT() override;
    void PBIMPORT() override;
    void PBJOIN() override;
    void ListBoxSelect() override;
    void ListBoxClick() override;
    // Adds a row under a name no row has (digits appended on a clash, the user told: for a name
    // the user typed, or with `imported` for the name an archive brought) together with its
    // table, which `makeTable` writes under the row's DATEI: the name is checked again, the row
    // appended, the table made and the row committed under the profile list's lock, so that two
    // workstations adding one name make one row, and a row never stands without its table.
    // Answers the DATEI; empty when no profile was added: a box told why, or `attempt.table`
    // holds why the table could not be made (nothing of it is left).
    using MakeTable = std::function<platform::Status(const QString& base)>;
    struct ProfileAttempt {
        QString name;            // the name the row was given (digits included)
        QString base;            // its DATEI
        platform::Status table;  // what making its table answered
    };
    QString APPENDPROFILE(QString cName, const QString& cInfo, bool imported, const MakeTable& makeTable,
                          ProfileAttempt* attempt = nullptr);

    // Selects the item of that stored or trimmed name; false when the list has none.
    bool selectProfile(const QString& name);
    QString CurrentName() const { return currentName_; }
    QString StatusText() const { return statusText_; }
    dbObjProf& ProfileList() { return *list_; }

protected:
    bool OwnMember(const QString& upperName) override;

private:
    void fillList();
    void selectItem(const QString& storedName);
    void showInfoOfCurrentRow();
    void status(const QString& text);
    QString selectedText() const;
    // The list on the row of the selected item, found by its table (the item's value) and its
    // whole name; false (at the end) when the row is gone, the user told under `caption` unless
    // it is empty.
    bool locateSelected(const QString& caption = {});
    bool locateRow(const QString& storedName, const QString& base);
    // Empty, "Standard", the profile this window made current, or the one stored as current.
    bool undeletable(const QString& item) const;

    std::unique_ptr<dbObjProf> list_;
    QString currentName_;
    QString statusText_;
};

// The shell command OBJEKTPROFILE: a new manager window, modeless, child of the shell.
void openObjectProfiles(MYSHELLWINDOW& shell);

}  // namespace marovelion
