// The designation table window: a maintenance view of the master designation table KVNT in the
// generic table and form views, with StandardShellMenu.
//
// WDTAFESTSETZ works on its own shared server of KVNT in the data directory, in the order of
// its index. Switching the view (VIEWAS, the menu's "&Tabelle" and "&Formular") and closing
// save the current row first: under the row's lock the form's values are committed; the lock
// stays until the next save locks another row or the window closes. A refused lock gives the
// warning "Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"; the switch or
// the close goes on. An entry the table refuses writes nothing of the form: one box names the
// field and its width, and the view stays (the window stays open) for the entry to be mended;
// a number the record keeps in a character field is read as the catalogue pages read it
// (catalogue::textAsStored).
// A code changed in the form is saved only when no other row holds it and it fits the field
// (checked under the table's lock); refused, the view stays as after a refused entry, and a
// move (which saves the form first) stays on the row. SAVERECORD saves as a view switch does.
//
// A row is added ("&Neu", DS_NEU) or copied ("&Kopieren", DS_COPY) under a code the user types
// in the input dialog: a code a row holds already (compared as the catalogue compares codes) or
// one the field cannot hold whole is refused with the question whether to type another, and
// the code is checked again under the table's lock when the row is stored (dbObjVerw::CodeRule).
// A new row has only its code; a copy has every other value of the copied row as stored. Both
// leave the current row as a move does: a changed code is saved first, other typing in the form
// goes by the save question ("Abbrechen" adds nothing).
//
// DDEOBJZEIG ("&Elemente anzeigen") sends the CAD program the LISP call (C:OBZEIG "<id>") with
// the current row's OBJ_ID, trimmed, as an escaped LISP string. An identifier that no quoting
// keeps harmless (control characters) is refused and logged. On a table without OBJ_ID (the
// shipped master table has none) the menu item and its toolbar button are greyed, the button's
// tooltip names the missing field, and the command sends nothing.
#pragma once

#include "app/core/shell/std_data_window.h"

#include <functional>

namespace marovelion {

class KVDATAWINDOW : public STDDATAWINDOW {
    Q_OBJECT
public:
    using STDDATAWINDOW::STDDATAWINDOW;
};

class WDTAFESTSETZ : public KVDATAWINDOW {
    Q_OBJECT
public:
    // Where the window's CAD requests go; by default the program's CAD link (ACADCMD).
    using CommandSink = std::function<void(const QString& command)>;

    explicit WDTAFESTSETZ(MYSHELLWINDOW& shell, CommandSink sink = {});

    WDTAFESTSETZ& VIEWAS(platform::gui::DataView view);
    bool QUERYCLOSE();
    WDTAFESTSETZ& DDEOBJZEIG();

    // The menu item (and toolbar button) "&Elemente anzeigen".
    static constexpr int kShowElementsItem = 15215;
    // The table has the field OBJ_ID that "&Elemente anzeigen" sends.
    bool HasObjectIds() const;

    // The record this window holds locked since its last save; 0 for none.
    std::uint32_t LockedRecord() const { return locked_; }

protected:
    bool OwnMember(const QString& upperName) override;
    void Closing() override;
    // The save question of a move or a close saves as the window's own saves do.
    bool saveForm() override;

private:
    // False when the table refused an entry of the form (the user was told; nothing written).
    bool saveCurrentRow();
    // The save of a row whose code the form changed; false when it was refused (the user was told).
    bool saveChangedCode(const QString& code);
    // The code the form holds when it differs from the row's (as codes are compared); null otherwise.
    QString changedCode() const;
    // DS_NEU (`copy` false) and DS_COPY: the row left as a move leaves it, then addRow().
    void addRowLeavingThisOne(bool copy);
    // A row under a new code, current afterwards.
    void addRow(bool copy);

    CommandSink sink_;
    std::uint32_t locked_ = 0;
    bool closed_ = false;
    // The save question of the close under way saved the row.
    bool savedByQuestion_ = false;
};

// The shell command EXTRASFESTSETZUNGEN: a new window in table view, child of the shell.
void openDesignationTable(MYSHELLWINDOW& shell);

}  // namespace marovelion
