// The project explorer: a tree of the register's projects, each with its six file categories,
// beside a list that shows the projects (root), nothing (a project) or the files of one
// category of one project. A double click opens the project window through the shell's
// DATEIPROJEKTBEARBEITEN on the page of the category, with the file clicked; the tree's
// context menu creates, deletes, exports and imports projects.
//
// The tree is built from the explorer's own shared handle of the project table (order
// PROJEKTE). A project whose drawings directory is gone is asked about when it was made on
// this computer (Yes deletes its register row, found again by its number after the box, under
// the record lock) and left out silently when it was made on another. Neither that Yes nor
// "Projekt löschen" deletes a project a window here holds open (by its name or number), looked
// at before and after the question: "Ein geöffnetes Projekt kann nicht gelöscht werden!". The list of projects shows
// only projects whose drawings directory exists. Category lists take the file mask of the category from the registry
// key
// "...\Projektmanager\Dateityp" (drawings always "*.DWG"); without a mask the whole directory.
//
// Refresh: a one-second window timer looks at the shell's PROJEKTCHANGED; when it is set it
// reopens the table, rebuilds the tree and clears the flag. No refresh starts while a rebuild
// runs (its question box open) or while one of the explorer's commands runs (its boxes and
// file dialogs open): the flag then stays set for a later tick. Every rebuild of the tree keeps
// the selected item selected while it still exists, without refilling the list, and the current
// project with it, found by its number: renamed, the commands act on it under its new name;
// gone, no project is current and the commands on one are disabled. "Projekt löschen" tells
// when the project is no longer in the register or its deletion failed.
//
// Closing closes the table and clears the shell's NPROJEKTLADEN. The panes (proj_tree_view.h,
// proj_list_view.h) and the context menu (mnu_projekt_explorer.h) are classes of their own.
#pragma once

#include "app/projects/mnu_projekt_explorer.h"
#include "app/projects/proj_list_view.h"
#include "app/projects/proj_tree_view.h"
#include "app/projects/project_table.h"
#include "lib/my_data_window.h"

#include <QMenu>
#include <QPointer>

#include <memory>

class QLabel;
class QSplitter;
class QTimer;
class QTreeWidgetItem;

namespace marovelion {

class MYSHELLWINDOW;

class PROJEKTEXPLORER_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit PROJEKTEXPLORER_Gen(QWidget* owner);

protected:
    QSplitter* oDCSPLITTER;
    QLabel* oDCTREELABEL;
    QLabel* oDCLISTLABEL;
    PROJTREEVIEW* oDCPROJTREEVIEW;
    PROJLISTVIEW* oDCPROJLISTVIEW;
};

class PROJEKTEXPLORER : public PROJEKTEXPLORER_Gen {
    Q_OBJECT
public:
    // INIT: timer, centring, icons, pane widths, caption, image lists, the table, the tree
    // and the columns; the root is selected, so the list shows the projects.
    explicit PROJEKTEXPLORER(MYSHELLWINDOW* shell);
    ~PROJEKTEXPLORER() override;

    // The list modes of BUILDLISTVIEWITEMS.
    enum class ListMode { Root, Projekt, SubItem };

    // --- Commands (the context menu's items) ---------------------------------------------
    void PROJEKTLOESCHEN();
    void PROJEKTOEFFNEN(const QString& page = QStringLiteral("TAB_INFO"), const QString& file = {});
    void EXPORTALLPROJECTS();
    void EXPORTCURRENTPROJECT();
    void IMPORTPROJECTS();

    // --- Building ------------------------------------------------------------------------
    void OPENSERVER();
    void BUILDTREEVIEWITEMS();
    void BUILDLISTVIEWCOLUMNS();
    void BUILDLISTVIEWITEMS(ListMode mode, const QString& category = {});
    void DELETELISTVIEWITEMS();
    void AUTOSIZE();

    // --- Events, as the panes and the timer deliver them; callable by tests --------------
    void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item);
    void TREEVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* item);
    void TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item);
    void LISTVIEWMOUSEBUTTONDOWN(platform::gui::ListViewItem* item);
    void LISTVIEWMOUSEBUTTONDOUBLECLICK(platform::gui::ListViewItem* item);
    void ListViewColumnClick(platform::gui::ListView* view, const QString& columnName) override;
    // A mouse move with a button held at `treePos` (tree viewport coordinates).
    void MOUSEDRAG(const QPoint& treePos, bool dragging);
    // One tick of timer 1.
    void DISPATCH();

    // --- State ---------------------------------------------------------------------------
    const QString& SYMLVCLICKED() const { return symLVClicked(); }
    const QString& CurrentProject() const { return cProjekt_; }
    PROJTREEVIEW* Tree() const { return oDCPROJTREEVIEW; }
    PROJLISTVIEW* List() const { return oDCPROJLISTVIEW; }
    // The context menu as the last rebuild made it, and its built popup.
    platform::gui::Menu& ContextMenu() const { return *menu_; }
    QMenu* ContextPopup() const { return popup_; }
    PM_DB* Projekte() const { return oProjekte_.get(); }
    bool Rebuilding() const { return rebuilding_; }
    bool CommandRunning() const { return busy_ > 0; }
    QTimer* Timer() const { return timer_; }

    // The tree's item kinds by its name and value.
    static bool isProjectItem(const QTreeWidgetItem* item);
    static bool isRootItem(const QTreeWidgetItem* item);
    static bool isCategoryItem(const QTreeWidgetItem* item);

protected:
    void Closing() override;

private:
    struct Busy;
    void exportProjects(bool all);
    // Rebuilds the tree and selects again the item that was selected, without refilling the list.
    void rebuildTreeKeepingSelection();
    void setMenuItems(const QStringList& names, bool enabled);
    // The project of a tree item becomes current (cProjekt, its number) and is sought in
    // oProjekte by its number and name; false (at the end) when it is not there any more.
    bool seekProject(const QTreeWidgetItem* projectItem);
    bool seekCurrentProject();
    void runMenuCommand(const QString& name);

    QPointer<MYSHELLWINDOW> shell_;
    std::unique_ptr<PM_DB> oProjekte_;
    QString cProjekt_;
    qint64 cProjektNr_ = 0;  // the P_NR of cProjekt_'s record
    std::unique_ptr<MNUPROJEKTEXPLORER> menu_;
    std::unique_ptr<MNUPROJEKTEXPLORER> retiredMenu_;
    QPointer<QMenu> popup_;
    QTimer* timer_ = nullptr;
    bool rebuilding_ = false;
    bool keepingSelection_ = false;
    int busy_ = 0;
};

}  // namespace marovelion
