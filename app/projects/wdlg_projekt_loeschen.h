// The project deletion dialog: the project list dialog whose OK deletes the chosen project's
// register record after the question "Wollen Sie das Projekt … wirklich löschen?".
//
// Deleting sets the record's delete mark under its record lock and commits; nothing else is
// removed, no directory and no file of the project. The shell's PROJEKTCHANGED is set so that
// an open explorer rebuilds its tree. A project open in a project window may be deleted here
// (its window stays on the deleted record). OK without a chosen project asks nothing and
// deletes nothing. A record whose lock cannot be had is not deleted; the user is told.
#pragma once

#include "app/projects/wdlg_projekt_laden.h"

namespace marovelion {

class WDLGPROJEKTLOESCHEN : public WDLGPROJEKTLADEN {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLOESCHEN(MYSHELLWINDOW* shell);
    void PB_OK() override;
};

}  // namespace marovelion
