// What the shell and the start-up call of the project register, until the projects
// subsystem supplies it: the table checks, the project explorer, the load and delete
// dialogs and the new-project command.
//
// The project table PROJEKTE.DBF lies in the current (data) directory: P_NR (project
// number), P_NAME (project name), P_INFO (memo); production index PROJEKTE.CDX with the tags
// PROJEKTE (UPPER(P_NAME), order 1) and PROJ_NR (STR(P_NR,8,0)).
#pragma once

#include "lib/my_data_window.h"
#include "app/projects/project_table.h"
#include "app/projects/wdlg_projekt_laden.h"
#include "app/projects/wdlg_projekt_loeschen.h"

#include <QStringList>

class QListWidget;
class QTimer;

namespace marovelion {

class MYSHELLWINDOW;

// The project explorer: lists the projects, opens one through the shell.
class PROJEKTEXPLORER : public MyDataWindow {
    Q_OBJECT
public:
    explicit PROJEKTEXPLORER(MYSHELLWINDOW* shell);
    // Rebuilds the list of projects.
    void Rebuild();
    QListWidget* List() const { return list_; }
    // Opens the selected project (page "TAB_INFO").
    void OpenSelected();

protected:
    void Closing() override;

private:
    MYSHELLWINDOW* shell_;
    QListWidget* list_;
    QTimer* timer_;
};

}  // namespace marovelion
