// What the shell and the start-up call of the project register, until the projects
// subsystem supplies it: the table checks, the project explorer, the load and delete
// dialogs and the new-project command.
//
// The project table PROJEKTE.DBF lies in the current (data) directory: P_NR (project
// number), P_NAME (project name), P_INFO (memo); production index PROJEKTE.CDX with the tags
// PROJEKTE (UPPER(P_NAME), order 1) and PROJ_NR (STR(P_NR,8,0)).
#pragma once

#include "lib/my_data_window.h"
#include "lib/my_dialog_window.h"

#include <QStringList>

class QListWidget;
class QTimer;

namespace marovelion {

class MYSHELLWINDOW;

// Makes sure the project table exists with memo and index, creating it or rebuilding the
// index as needed; TRUE when PROJEKTE.DBF exists afterwards.
bool CHKPROJEKTDB();
// Opens and closes the designation table so that it and its index exist; result unused.
void CHKDBFESTSETZ();
// Opens and closes the drawing register so that its table exists; result unused.
void CHKZEICHNUNGSDB();
// The project names of the register, in name order.
QStringList ProjectNames();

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

// The modal project list: OK opens the chosen project.
class WDLGPROJEKTLADEN : public MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLADEN(MYSHELLWINDOW* shell);
    QListWidget* List() const { return list_; }
    virtual void PBOK();
    int PBAbbruch() override;

protected:
    MYSHELLWINDOW* shell_;
    QListWidget* list_;
};

// The project delete dialog: OK deletes the chosen project's register record.
class WDLGPROJEKTLOESCHEN : public WDLGPROJEKTLADEN {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLOESCHEN(MYSHELLWINDOW* shell);
    void PBOK() override;
};

}  // namespace marovelion
