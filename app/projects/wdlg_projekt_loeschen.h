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

namespace marovelion {

class WDLGPROJEKTLOESCHEN : public WDLGPROJEKTLADEN {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLOESCHEN(MYSHELLWINDOW* shell);
    void PB_OK() override;

private:
    bool projectOpenHere(const QString& name, qint64 number) const;
};

}  // namespace marovelion
