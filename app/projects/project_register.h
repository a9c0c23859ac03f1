// What the shell and the start-up call of the project register: the table checks
// (project_table.h), the list and delete dialogs, the new-project wizard, and a stand-in of
// the project explorer, which lists the register's project names until the real explorer is built.
#pragma once

#include "app/projects/project_table.h"
#include "app/projects/wdlg_projekt_laden.h"
#include "app/projects/wdlg_projekt_loeschen.h"
#include "lib/my_data_window.h"

#include <QStringList>

class QListWidget;
class QMenu;
class QTimer;

namespace marovelion {

class MYSHELLWINDOW;

// The project explorer: lists the projects, opens one through the shell, exports and imports
// register rows from its context menu.
//
// The window timer rebuilds the list when the shell's PROJEKTCHANGED is set, but never while
// a rebuild runs nor while one of the explorer's commands (and so one of its modal boxes) is
// open; the flag then stays set for a later tick. A rebuild keeps the marked project marked.
class PROJEKTEXPLORER : public MyDataWindow {
    Q_OBJECT
public:
    explicit PROJEKTEXPLORER(MYSHELLWINDOW* shell);
    // Rebuilds the list of projects.
    void Rebuild();
    QListWidget* List() const { return list_; }
    QMenu* ContextMenu() const { return menu_; }
    // Opens the selected project (page "TAB_INFO").
    void OpenSelected();

    // The context menu's commands; each runs to its end (its dialogs are modal).
    void EXPORTALLPROJECTS();
    void EXPORTCURRENTPROJECT();
    void IMPORTPROJECTS();

    // One tick of the window timer.
    void timerTick();
    bool rebuilding() const { return rebuilding_; }

protected:
    void Closing() override;

private:
    void exportProjects(bool all);
    // The explorer's modal sequences: the timer leaves the list alone while one runs.
    struct Busy;

    MYSHELLWINDOW* shell_;
    QListWidget* list_;
    QMenu* menu_;
    QTimer* timer_;
    bool rebuilding_ = false;
    int busy_ = 0;
};

}  // namespace marovelion
