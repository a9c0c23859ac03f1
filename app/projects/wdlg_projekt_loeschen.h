// The project deletion dialog: the project list dialog whose OK deletes the chosen project's
// register record after the question "Wollen Sie das Projekt … wirklich löschen?".
//
// Deleting sets the record's delete mark under its record lock and commits; nothing else is
// removed, no directory and no file of the project. The shell's PROJEKTCHANGED is set, once the
// mark is committed, so that an open explorer rebuilds its tree; a mark or commit that fails is
// told and changes nothing. A project open in a project window here (by its name or its P_NR)
// is refused with "Ein geöffnetes Projekt kann nicht gelöscht werden!", before the question and
// again after it. OK without a chosen project asks nothing and deletes nothing. A record whose
// lock cannot be had is not deleted; the user is told.
#pragma once

#include "app/projects/wdlg_projekt_laden.h"

#include <functional>

namespace marovelion {

// The project deletion of the register row the table of `owner` stands on (`tableOf` answers
// it), as the dialog's OK makes it: the question "Wollen Sie das Projekt … wirklich löschen?"
// owned by `owner`, then, on Yes, the row found again by its name and number in the table asked
// for anew (the question's loop served other calls; an owner closed meanwhile deletes nothing)
// is marked deleted under its record lock and committed, and the shell's PROJEKTCHANGED is set.
// A project open in a project window of `shell` (by its name or P_NR) is refused with a box,
// before the question and again after it, whichever window asked. A row another workstation
// holds locked, or a deletion the table refuses, is not deleted and the user is told. Answers
// whether the row was deleted; false without a row.
bool deleteProjectRecord(QWidget* owner, const std::function<MyServer*()>& tableOf, MYSHELLWINDOW* shell);

// Marks the register row `table` stands on deleted under its record lock and commits the mark,
// as the deletion of the project `name` a user asked for, from whichever window. A row another
// workstation holds locked, or a mark or commit the table refuses, is told in a box owned by
// `owner` (its loop runs events: the caller looks up again what it holds) and changes nothing.
// Answers whether the row was deleted.
bool deleteProjectRow(QWidget* owner, MyServer& table, const QString& name);

// Whether a project window of `shell` holds the project, by its name or (a window renamed since
// it opened is still the window of its record) by its P_NR; false without a shell.
bool projectOpenHere(MYSHELLWINDOW* shell, const QString& name, qint64 number);
// The box that refuses to delete an open project: "Ein geöffnetes Projekt kann nicht gelöscht werden!".
void refuseOpenProject(QWidget* owner);

class WDLGPROJEKTLOESCHEN : public WDLGPROJEKTLADEN {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLOESCHEN(MYSHELLWINDOW* shell);
    void PB_OK() override;
};

}  // namespace marovelion
