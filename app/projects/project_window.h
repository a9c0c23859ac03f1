// The project window WDTAPM: the window of one open project, a child of the shell bound to the
// project's record in a project table object of its own, with seven tab pages: the project
// information TAB_INFO, the drawings ZEICHNUNGEN and the file pages RASTER, SACHDATEN, TEXTE,
// TABELLEN and MULTIMEDIA (project_window_pages.h makes the list pages).
//
// Opening: the caller has found the project; the window seeks it, fills its pages, selects the
// start page by tab name without regard to case (a name that is no tab leaves the information
// page on top) and, when the page lists files, has it open the start file. It becomes the
// shell's active project and active document and registers with the shell; every activation
// makes it the active project and document again. Its tab control fills the window as it is
// sized or maximised; below the layout's size the window keeps that size as its least, so that
// the shell's window area scrolls to what lies past its edge. Closing removes it from the shell's list of
// open projects and, when it was the last, hides a running CAD program and disables
// "&AutoCAD anzeigen"; it always may close, and what its information page holds unsaved (a
// picked directory, a typed name or description) goes with it unwritten. Destroying
// unregisters it, empties the shell's active document name, closes its result table and ends
// its object-list window (its balance window stays).
//
// Automation clients reach the window as the shell's ACTIVEDOCUMENT and call its members by
// name (project_window_automation.cpp): the result tables (project_window_tables.cpp), the
// balance, object-list and Topobase windows and the project's directories
// (project_window_requests.cpp). The record commands of its menu and of clients act on the
// register only as the register's own commands do (OwnMember below).
#pragma once

#include "app/projects/layout_follower.h"
#include "app/projects/result_table_rows.h"
#include "lib/my_data_window.h"

#include <QPointer>
#include <QVariant>

#include <optional>

#include <memory>
#include <vector>

class MyServer;
class MyServerDataSource;
namespace platform::com {
class AutomationObject;
}
namespace platform::gui {
class DataServer;
class TabControl;
}  // namespace platform::gui

namespace marovelion {

class MYSHELLWINDOW;
class PM_DB;
class ProjectListPage;
class TAB_INFO;
class dbFestsetz;

// What a client may name as a result table: the kind FL, LI or ME (without regard to case and
// surrounding blanks), and a drawing name that is a plain file name in the directory.
bool isResultTableKind(const QString& type);
bool isPlainDrawingName(const QString& name);

class WDTAPM_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit WDTAPM_Gen(QWidget* owner, int controlId = 0);

    // The layout's size, which the shell's window area gives the window when it opens.
    QSize sizeHint() const override;

protected:
    platform::gui::TabControl* oDCTAB_PROJEKTE;
};

class WDTAPM : public WDTAPM_Gen {
    Q_OBJECT
public:
    // `projectName` as the shell found it (trimmed, upper case); `startPage` and `startFile`
    // empty when not given.
    // `number` above 0: the project of that P_NR under that name, not the first of the name.
    WDTAPM(QWidget* owner, const QString& projectName, const QString& startPage = {}, const QString& startFile = {},
           qint64 number = 0);
    ~WDTAPM() override;

    // The project table object, on the project's record.
    MyServer& ProjectServer() const;
    platform::gui::TabControl* Tabs() const { return oDCTAB_PROJEKTE; }
    TAB_INFO* InfoPage() const { return info_; }
    // The list page of a tab name, null for TAB_INFO and names that are no tab.
    ProjectListPage* ListPage(const QString& tabName) const;
    platform::com::AutomationObject* Automation() const { return automation_; }
    // The shell the window belongs to (null without one).
    MYSHELLWINDOW* Shell() const { return shell_; }
    // The project's name as the record holds it: as it opened, or as the information page
    // saved it since (new directories take effect at the next opening).
    QString ProjectName() const { return projectName_; }
    // A rename the information page saved: the caption, the shell's list of open projects and
    // the explorer (through PROJEKTCHANGED) know the project under `name` from now on.
    void ProjectRenamed(const QString& name);

    // The new-drawing dialog's choice: the drawing name and whether it is made from the template.
    const QString& CZEICHNUNG() const { return czeichnung_; }
    void CZEICHNUNG(const QString& name) { czeichnung_ = name; }
    bool LPROTOTYP() const { return lprototyp_; }
    void LPROTOTYP(bool on) { lprototyp_ = on; }

    bool QUERYCLOSE() const { return true; }
    // The window became the one the user works in.
    void windowActivated();

    // --- Result tables (project_window_tables.cpp) --------------------------------------
    QString OPENDB(const QString& name, const QString& type);
    QString CREATEDB(const QString& name, const QString& decimals, const QString& type);
    using WriteArguments = ResultRow;
    QString WRITEDB(const WriteArguments& row);
    qint64 NUMDB();
    QString GOTOPDB();
    QString SKIPDB();
    QString NEXTCODEDB();
    QString CLOSEDB();
    // The field's value of the current row, texts trimmed; invalid for no table or field.
    QVariant FIELDGETDB(const QString& fieldName) const;
    QString GETHANDLE();
    qint64 GETLFDNUM();
    MyServer* ResultTable() const { return resultTable_.get(); }
    bool HasDesignationTable() const { return designations_ != nullptr; }

    // --- Windows, Topobase and directories (project_window_requests.cpp) -----------------
    void SHOWOBJLIST(const QString& drawingName);
    void SHOWFLBIL(const QString& drawingName);
    void HIDEFLBIL();
    void REFRESHFLBIL();
    void WRITE2TB();
    void TBDWT();
    bool CREATETBPROTOTYP();
    QString TESTSTRING() const;
    // The trimmed directory field of the record (Z_PFAD, R_PFAD, S_PFAD, T_PFAD, K_PFAD, M_PFAD).
    QString Directory(const QString& field) const;
    QWidget* BalanceWindow() const { return balanceWindow_; }
    QWidget* ObjectListWindow() const { return objectList_; }

protected:
    // The record commands of every data window (DS_NEU, DS_COPY, DS_DELETE) on the register's
    // row: a new project, also in place of a copy, comes only through the new-project wizard
    // (its number, its name checked under the register's lock, its directories), and the row
    // goes only through the project deletion (deleteProjectRecord). A copy of the row would be
    // a second project of this name on this project's directories.
    bool OwnMember(const QString& upperName) override;
    void Closing() override;
    bool event(QEvent* event) override;
    // The tab control follows the window larger than its layout (LayoutFollower).
    void resizeEvent(QResizeEvent* event) override;

private:
    // The project table object the window opened, first so that it outlives what uses it.
    std::unique_ptr<PM_DB> projectTable_;
    std::unique_ptr<MyServerDataSource> projectSource_;
    TAB_INFO* info_ = nullptr;

    void createListPages();
    void keepRoomForThePages();
    void openStartPage(const QString& page, const QString& file);
    void buildAutomation();
    QString resultDirectory() const;
    void closeResultTable();

    MYSHELLWINDOW* shell_ = nullptr;
    QString projectName_;
    QString czeichnung_;
    bool lprototyp_ = false;
    std::vector<std::pair<QString, ProjectListPage*>> listPages_;
    platform::com::AutomationObject* automation_ = nullptr;
    std::unique_ptr<MyServer> resultTable_;
    std::unique_ptr<dbFestsetz> designations_;
    QPointer<QWidget> objectList_;
    QPointer<QWidget> balanceWindow_;
    QString balanceDrawing_;  // the drawing whose tables the balance window shows
    QPointer<QWidget> exportDialog_;
    QPointer<QWidget> watchedFrame_;
    std::optional<LayoutFollower> follower_;
    bool closed_ = false;
};

}  // namespace marovelion
