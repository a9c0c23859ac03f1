// What the shell and the start-up call of the project register: the table checks
// (project_table.h), the list and delete dialogs, the new-project wizard, and a stand-in of
// the project explorer, which lists the register's project names until its own issue lands.
#pragma once

#include "app/projects/project_table.h"
#include "app/projects/wdlg_projekt_laden.h"
#include "app/projects/wdlg_projekt_loeschen.h"
#include "lib/my_data_window.h"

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
