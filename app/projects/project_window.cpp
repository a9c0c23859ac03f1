#include "app/projects/project_window.h"

#include "app/projects/drawing_designation_tables.h"
#include "app/projects/project_list_page.h"
#include "app/projects/project_paths.h"
#include "app/projects/project_table.h"
#include "app/projects/project_window_icons.h"
#include "app/projects/project_window_pages.h"
#include "app/projects/projects.h"
#include "app/projects/tab_info.h"
#include "app/projects/wdlg_projekt_loeschen.h"
#include "platform/mvserver/my_server.h"

#include "app/core/cad/acad_link.h"
#include "app/core/common/menu_path_functions.h"
#include "app/core/common/program_log.h"
#include "app/core/help/program_help.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "app/core/startup/globals.h"
#include "lib/dyn_control.h"
#include "lib/my_server_data_source.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/tab_control.h"
#include "topobase/kv_tb.h"

#include <QEvent>
#include <QMdiSubWindow>

namespace marovelion {

namespace {

// The list pages in tab order: {tab name, caption, image, directory field, mask, page name,
// tooltip}; the drawings page keeps its own page name.
struct ListTab {
    const char* name;
    const char* caption;
    int image;
    const char* field;
    const char* mask;
    const char* pageName;
    const char* tooltip;
};
constexpr ListTab kListTabs[] = {
    {"ZEICHNUNGEN", "&Zeichnungen", 1, "Z_PFAD", "*.DWG", nullptr,
     "Liste der zum Projekt existierenden AutoCAD Map-Zeichnungen"},
    {"RASTER", "&Rasterdaten", 6, "R_PFAD", "*.TIF", "Rasterdaten",
     "Liste der zum Projekt existierenden Rasterdateien"},
    {"SACHDATEN", "Sachdaten", 4, "S_PFAD", "*.DBF", "Sachdaten", "Liste der zum Projekt existierenden Sachdaten"},
    {"TEXTE", "&Texte", 2, "T_PFAD", "*.DOC", "Texte", "Liste der zum Projekt existierenden Dokumente"},
    {"TABELLEN", "Tabellen", 3, "K_PFAD", "*.XLS", "Tabellen", "Liste der zum Projekt existierenden Tabellen"},
    {"MULTIMEDIA", "Multimedia", 5, "M_PFAD", "*.AVI", "Multimedia",
     "Liste der zum Projekt existierenden Multimediadateien"},
};

MYSHELLWINDOW* shellOf(QWidget* owner) {
    if (auto* shell = qobject_cast<MYSHELLWINDOW*>(owner)) return shell;
    return nullptr;
}

void showStatus(MYSHELLWINDOW* shell, const QString& text) {
    if (shell && shell->ShellStatusBar()) shell->ShellStatusBar()->SetMessage(text);
}

}  // namespace

WDTAPM_Gen::WDTAPM_Gen(QWidget* owner, int controlId) : MyDataWindow(owner, QStringLiteral("wdtaPM_Gen"), controlId) {
    setLayoutSize(428, 270);
    oDCTAB_PROJEKTE =
        place(new platform::gui::TabControl(Surface(), 100), 100, QStringLiteral("TAB_PROJEKTE"), 2, 2, 424, 266);
    DynAlignMent(oDCTAB_PROJEKTE, QStringLiteral("WIDTH_AND_HEIGHT"));
    setWindowTitle(QStringLiteral("Projektmanager"));
    setWindowIcon(ICOPROJEKTLADEN_Gen());
}

QSize WDTAPM_Gen::sizeHint() const { return QSize(Units().x(428), Units().y(270)); }

WDTAPM::WDTAPM(QWidget* owner, const QString& projectName, const QString& startPage, const QString& startFile,
               qint64 number)
    : WDTAPM_Gen(owner, 0), shell_(shellOf(owner)) {
    projectTable_ = std::make_unique<PM_DB>();
    projectSource_ = std::make_unique<MyServerDataSource>(*projectTable_);
    Use(projectSource_.get());
    // The window gives its page the record it binds (lib/WINDOWS.md).
    info_ = new TAB_INFO(this, 0, projectSource_.get());
    oDCTAB_PROJEKTE->AppendTab(QStringLiteral("TAB_INFO"), QStringLiteral("&Projektinformationen"), info_);
    oDCTAB_PROJEKTE->SelectTab(QStringLiteral("TAB_INFO"));
    LOGGING(QStringLiteral("Öffnen von ") + projectName);
    setWindowIcon(ICOPROJEKTOPEN());
    // The caller found the project; the exact search keeps a prefix from standing in for it.
    MyServer& table = ProjectServer();
    if (number > 0)
        findProject(table, projectName, number);
    else
        findProject(table, projectName);
    // A rebuild of one of the project's tables that a kill cut off is settled before any page
    // lists or opens them.
    if (!table.EoF()) {
        QStringList directories;
        for (const QString& field : projectPathFields()) directories << table.FieldGetTrim(field);
        settleProjectTables(directories);
    }
    RefreshControls();
    projectName_ = table.FieldGetTrim(QStringLiteral("P_NAME"));
    // The shell knows the window by the record it shows, not by its name.
    if (!table.EoF())
        setProperty(kProjectNumberProperty, static_cast<qint64>(table.FieldGet(QStringLiteral("P_NR")).numberValue()));

    const QList<QIcon> images = projectWindowImages();
    oDCTAB_PROJEKTE->setIconSize(QSize(16, 16));
    oDCTAB_PROJEKTE->setTabToolTip(0, QStringLiteral("Projektinformationen"));
    createListPages();
    keepRoomForThePages();
    openStartPage(startPage, startFile);

    const QString name = ProjectName();
    setWindowTitle(name);
    showStatus(shell_, projectName + QStringLiteral(": DDE-Informationen erstellt!"));
    buildAutomation();
    if (shell_) {
        shell_->setAKTIVESPROJEKT(name);
        shell_->setACTIVEDOCUMENTNAME(name);
        showStatus(shell_, QStringLiteral("Ich setze die Werte für: ") + shell_->ACTIVEDOCUMENTNAME());
        shell_->REGISTERPROJECT(this);
    }
    LOGGING(projectName + QStringLiteral(" erfolgreich geöffnet"));
}

void WDTAPM::keepRoomForThePages() {
    // Each page keeps its layout's size (not laid out in the tab control yet, it still has it);
    // the tab control's bar takes room the layout did not count, so the window's least size is
    // the layout's or what the tab control needs for its pages, whichever is larger. Smaller
    // than that the window is not squeezed: the shell's window area scrolls to it.
    for (int i = 0; i < oDCTAB_PROJEKTE->count(); ++i)
        oDCTAB_PROJEKTE->widget(i)->setMinimumSize(oDCTAB_PROJEKTE->widget(i)->size());
    const QSize margins = sizeHint() - oDCTAB_PROJEKTE->size();
    setMinimumSize(sizeHint().expandedTo(oDCTAB_PROJEKTE->minimumSizeHint() + margins));
    resize(size().expandedTo(minimumSize()));
}

void WDTAPM::createListPages() {
    const QList<QIcon> images = projectWindowImages();
    for (const ListTab& tab : kListTabs) {
        const bool drawings = tab.pageName == nullptr;
        ProjectListPage* page = drawings ? makeDrawingsPage(*this) : makeFilePage(*this);
        if (drawings) {
            page->PFAD(Directory(QString::fromLatin1(tab.field)));
            page->TYP(QString::fromLatin1(tab.mask));
        } else {
            page->TYP(QString::fromLatin1(tab.mask));
            page->PFAD(Directory(QString::fromLatin1(tab.field)));
        }
        page->IMAGELIST(images);
        page->ICONINDEX(tab.image);
        page->CREATELISTVIEWCOLUMNS();
        page->CREATELISTVIEWITEMS();
        if (!drawings) page->NAME(QString::fromLatin1(tab.pageName));
        const QString name = QString::fromLatin1(tab.name);
        oDCTAB_PROJEKTE->AppendTab(name, QString::fromUtf8(tab.caption), page->Page(), QString::fromUtf8(tab.tooltip),
                                   projectWindowImage(images, tab.image));
        listPages_.emplace_back(name, page);
    }
}

void WDTAPM::openStartPage(const QString& page, const QString& file) {
    if (page.isEmpty() || !oDCTAB_PROJEKTE->SelectTab(page)) return;
    if (file.isEmpty()) return;
    if (ProjectListPage* list = ListPage(page)) {
        list->STARTDATEI(file);
        list->PB_BEARBEITEN();
    }
}

WDTAPM::~WDTAPM() {
    if (shell_ && MYSHELLWINDOW::instance() == shell_) {
        // The project may be open again in another window, which stays the active document.
        const bool active = shell_->ACTIVEDOCUMENT() == this;
        shell_->UNREGISTERPROJECT(this);
        if (active) shell_->setACTIVEDOCUMENTNAME(QString());
    }
    closeResultTable();
    if (objectList_) objectList_->close();
    // The balance window belongs to the application and stays open.
    Use(nullptr);
}

MyServer& WDTAPM::ProjectServer() const { return *projectTable_; }

QString WDTAPM::Directory(const QString& field) const { return ProjectServer().FieldGetTrim(field.toUpper()); }

ProjectListPage* WDTAPM::ListPage(const QString& tabName) const {
    for (const auto& [name, page] : listPages_)
        if (name.compare(tabName, Qt::CaseInsensitive) == 0) return page;
    return nullptr;
}

void WDTAPM::ProjectRenamed(const QString& name) {
    if (name == projectName_) return;
    projectName_ = name;
    setWindowTitle(name);
    if (!shell_) return;
    shell_->RENAMEPROJEKT(WindowHandle(this), name);
    shell_->setPROJEKTCHANGED(true);
}

QString WDTAPM::TESTSTRING() const { return QStringLiteral("Ich bin das Projekt ") + windowTitle(); }

void WDTAPM::windowActivated() {
    if (!shell_) return;
    const QString name = ProjectName();
    shell_->setAKTIVESPROJEKT(name);
    shell_->setACTIVEDOCUMENTNAME(name);
    showStatus(shell_, QStringLiteral("Ich setze die Werte für: ") + shell_->ACTIVEDOCUMENTNAME());
}

bool WDTAPM::event(QEvent* event) {
    // The shell puts the window into a frame of its window area; the frame's activation is the
    // window's.
    if (event->type() == QEvent::ParentChange) {
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (frame && frame != watchedFrame_) {
            watchedFrame_ = frame;
            connect(frame, &QMdiSubWindow::aboutToActivate, this, &WDTAPM::windowActivated);
        }
    } else if (event->type() == QEvent::Show && watchedFrame_) {
        // The frame is never dragged smaller than the window's least size and its own borders.
        watchedFrame_->setMinimumSize(watchedFrame_->minimumSizeHint());
    } else if (event->type() == QEvent::WindowActivate && isWindow()) {
        windowActivated();
    }
    return WDTAPM_Gen::event(event);
}

void WDTAPM::resizeEvent(QResizeEvent* event) {
    WDTAPM_Gen::resizeEvent(event);
    if (!follower_) follower_.emplace(*this);
    follower_->follow(size());
}

bool WDTAPM::OwnMember(const QString& upperName) {
    if (upperName == u"DS_NEU" || upperName == u"DS_COPY") {
        // The wizard is modeless: the member returns at once, and a wizard already open comes forward.
        if (shell_) shell_->MENUCOMMAND(QStringLiteral("DATEIPROJEKTNEU"));
        return true;
    }
    if (upperName == u"DS_DELETE") {
        // The deletion tells what it did not do itself; the window stays on the row either way.
        (void)deleteProjectRecord(
            this, [this] { return &ProjectServer(); }, shell_);
        return true;
    }
    return WDTAPM_Gen::OwnMember(upperName);
}

void WDTAPM::Closing() {
    if (closed_ || !shell_) {
        MyDataWindow::Closing();
        return;
    }
    closed_ = true;
    if (shell_->REMOVEPROJEKT(ProjectName(), WindowHandle(this)) == 0) {
        auto& link = acadLink();
        if (link.CHKOLEOPEN()) {
            link.ACADSETPROPERTY(AcadProperty::VISIBLE, false);
            gpAcadWindow = nullptr;
        }
        if (const int id = MENUGETID(shell_->Menu(), QStringLiteral("AUTOCADANZEIGEN"))) shell_->Menu().DisableItem(id);
    }
    LOGGING(windowTitle() + QStringLiteral(" geschlossen!"));
    MyDataWindow::Closing();
}

void RegisterProjectWindow() {
    RegisterHelpTopic(QStringLiteral("WDTAPM"), {QString(), QStringLiteral("projekte.htm")});
    setTopobaseLink({makeWdlgTBExport, CreateTBDWT});
    MYSHELLWINDOW::setProjectWindowFactory([](MYSHELLWINDOW& shell, const QString& key, const QString& page,
                                              const QString& file, qint64 number) -> MYSHELLWINDOW::OpenedProject {
        CHKZEICHNUNGSDB();
        // The shell asks first so that no window registers for a name the register lacks.
        {
            PM_DB lookup;
            if (!lookup.Used() || !(number > 0 ? findProject(lookup, key, number) : findProject(lookup, key)))
                return {};
        }
        auto* window = new WDTAPM(&shell, key, page, file, number);
        return {window, window->ProjectName(), window->property(kProjectNumberProperty).toLongLong()};
    });
}

}  // namespace marovelion
