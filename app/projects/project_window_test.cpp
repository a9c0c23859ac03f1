#include "app/projects/project_window.h"
#include "app/projects/project_window_test_support.h"

#include "app/projects/pm_menu.h"
#include "app/projects/pm_tab.h"
#include "app/projects/project_table.h"
#include "app/projects/project_window_icons.h"
#include "app/projects/projects.h"
#include "app/projects/tab_info.h"
#include "app/projects/tab_zeichn.h"

#include "app/core/cad/acad_link.h"
#include "app/core/cad/acad_sim_test_support.h"
#include "app/core/common/language_texts.h"
#include "app/core/common/menu_path_functions.h"
#include "app/core/shell/shell_geometry.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_automation.h"
#include "app/core/startup/globals.h"
#include "app/projects/wdta_projekt_neu.h"
#include "lib/my_list_view.h"
#include "lib/registry_functions.h"
#include "platform/com/automation_object.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/tab_control.h"
#include "platform/gui/value_controls.h"
#include "platform/testing/layout_check.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTabBar>

#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

using namespace marovelion;
using marovelion::testing::ProjectWindowTest;
using platform::com::AutomationObject;
using platform::com::CallKind;
using platform::com::Variant;

namespace {

QString startFileOf(WDTAPM* window, const QString& tab) {
    QWidget* page = window->Tabs()->GetPage(tab);
    if (auto* drawings = qobject_cast<TAB_ZEICHN*>(page)) return drawings->StartFileGiven();
    if (auto* files = qobject_cast<PM_TAB*>(page)) return files->StartFileGiven();
    return {};
}

}  // namespace

// The seven tabs in their order with caption, image and tooltip; each list page got the
// trimmed directory of its field, its mask, its icon (the same image as its tab) and page name.
TEST_F(ProjectWindowTest, TheWindowHasItsSevenPagesConfiguredFromTheRecord) {
    WDTAPM* window = open(QStringLiteral("Plan Nord"));
    ASSERT_NE(window, nullptr);
    platform::gui::TabControl* tabs = window->Tabs();
    struct Tab {
        const char* name;
        const char* caption;
        int image;
        const char* directory;
        const char* mask;
        const char* pageName;
        const char* tooltip;
    };
    const Tab expected[] = {
        {"TAB_INFO", "&Projektinformationen", 0, "", "", "", "Projektinformationen"},
        {"ZEICHNUNGEN", "&Zeichnungen", 1, "Z:\\P\\NORD\\CAD\\", "*.DWG", "",
         "Liste der zum Projekt existierenden AutoCAD Map-Zeichnungen"},
        {"RASTER", "&Rasterdaten", 6, "Z:\\P\\NORD\\RASTER\\", "*.TIF", "Rasterdaten",
         "Liste der zum Projekt existierenden Rasterdateien"},
        {"SACHDATEN", "Sachdaten", 4, "Z:\\P\\NORD\\SACHDAT\\", "*.DBF", "Sachdaten",
         "Liste der zum Projekt existierenden Sachdaten"},
        {"TEXTE", "&Texte", 2, "Z:\\P\\NORD\\TEXTE\\", "*.DOC", "Texte",
         "Liste der zum Projekt existierenden Dokumente"},
        {"TABELLEN", "Tabellen", 3, "Z:\\P\\NORD\\TABELLEN\\", "*.XLS", "Tabellen",
         "Liste der zum Projekt existierenden Tabellen"},
        {"MULTIMEDIA", "Multimedia", 5, "Z:\\P\\NORD\\MEDIEN\\", "*.AVI", "Multimedia",
         "Liste der zum Projekt existierenden Multimediadateien"},
    };
    ASSERT_EQ(tabs->count(), 7);
    for (int i = 0; i < 7; ++i) {
        const Tab& t = expected[i];
        SCOPED_TRACE(t.name);
        EXPECT_EQ(tabs->TabPosition(QString::fromLatin1(t.name)), i + 1);
        EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(t.caption));
        EXPECT_EQ(tabs->tabToolTip(i), QString::fromUtf8(t.tooltip));
        EXPECT_EQ(tabs->tabIcon(i).isNull(), t.image == 0);
        if (i == 0) {
            EXPECT_EQ(tabs->widget(0), window->InfoPage());
            continue;
        }
        // What the window gave the page, as the page keeps it.
        struct Settings {
            QString mask;
            QString directory;
            int iconIndex = 0;
            int imageCount = 0;
            QString pageName;
        };
        QWidget* page = tabs->widget(i);
        std::optional<Settings> s;
        if (auto* z = qobject_cast<TAB_ZEICHN*>(page))
            s = Settings{z->TYP(), z->PFAD(), z->IconIndex(), z->ImageCount(), z->NAME()};
        else if (auto* p = qobject_cast<PM_TAB*>(page))
            s = Settings{p->TYP(), p->PFAD(), p->IconIndex(), p->ImageCount(), p->NAME()};
        ASSERT_TRUE(s.has_value()) << "the page is the program's own drawings or file page";
        EXPECT_EQ(s->directory, QString::fromLatin1(t.directory));
        EXPECT_EQ(s->mask, QString::fromLatin1(t.mask));
        EXPECT_EQ(s->iconIndex, t.image);
        EXPECT_EQ(s->imageCount, 6);
        EXPECT_EQ(s->pageName, QString::fromLatin1(t.pageName));
        // The page's items show the image of its tab.
        EXPECT_EQ(tabs->tabIcon(i).pixmap(16).toImage(),
                  projectWindowImage(projectWindowImages(), s->iconIndex).pixmap(16).toImage());
    }
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plan Nord"));
    EXPECT_EQ(tabs->CurrentTabName(), QStringLiteral("TAB_INFO"));
    // The information page shows the window's record.
    EXPECT_EQ(window->InfoPage()->P_NAME(), QStringLiteral("Plan Nord"));
    EXPECT_EQ(window->InfoPage()->Directory(QStringLiteral("S_PFAD")), QStringLiteral("Z:\\P\\NORD\\SACHDAT\\"));
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("FIRSTWRITE"))->text(), QStringLiteral("04.03.2026"));
}

// Each list page's items show its own image (image numbers count from 1).
TEST_F(ProjectWindowTest, EachListPagesItemsShowThePagesImage) {
    const QString base = testing_env::scratchDir() + QStringLiteral("/P3");
    addProject(3, QStringLiteral("Dateien"), platform::fs::windowsPath(base) + QLatin1Char('\\'));
    struct Page {
        const char* tab;
        const char* file;
        QIcon icon;
    };
    const Page pages[] = {
        {"ZEICHNUNGEN", "CAD/a.DWG", ICOACADMAP()},        {"RASTER", "RASTER/b.TIF", ICOPM_RASTER()},
        {"SACHDATEN", "SACHDAT/c.DBF", ICOPM_SACHDATEN()}, {"TEXTE", "TEXTE/d.DOC", ICOPM_TEXTE()},
        {"TABELLEN", "TABELLEN/e.XLS", ICOPM_TABELLEN()},  {"MULTIMEDIA", "MEDIEN/f.AVI", ICOPM_MULTIMEDIA()},
    };
    for (const Page& p : pages)
        ASSERT_TRUE(testing_env::writeFile(base + u'/' + QString::fromLatin1(p.file), QByteArray("x")));
    WDTAPM* window = open(QStringLiteral("Dateien"));
    ASSERT_NE(window, nullptr);
    for (const Page& p : pages) {
        SCOPED_TRACE(p.tab);
        window->Tabs()->SelectTab(QString::fromLatin1(p.tab));
        QApplication::processEvents();
        QWidget* page = window->Tabs()->GetPage(QString::fromLatin1(p.tab));
        ASSERT_NE(page, nullptr);
        auto* list = page->findChild<MyListView*>(QStringLiteral("LV_DATEIEN"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->ItemCount(), 1);
        EXPECT_EQ(list->Item(0)->icon(0).pixmap(16).toImage(), p.icon.pixmap(16).toImage());
    }
}

// The start page is a tab name without regard to case; a start file goes to that page only
// when the page lists files.
TEST_F(ProjectWindowTest, TheStartPageAndFileOpenOnlyOnAListPageThatExists) {
    struct Case {
        const char* page;
        const char* file;
        const char* selected;
        const char* fileOn;  // the tab whose page got the start file, "" for none
    };
    const Case cases[] = {
        {"Sachdaten", "PLAN.DBF", "SACHDATEN", "SACHDATEN"},
        {"sachdaten", "PLAN.DBF", "SACHDATEN", "SACHDATEN"},
        {"Zeichnungen", "PLAN1.DWG", "ZEICHNUNGEN", "ZEICHNUNGEN"},
        {"Multimedia", "", "MULTIMEDIA", ""},
        {"", "PLAN.DBF", "TAB_INFO", ""},
        {"Rasterdaten", "PLAN.TIF", "TAB_INFO", ""},
        {"TAB_INFO", "PLAN.DBF", "TAB_INFO", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " / " + c.file);
        auto* window = new WDTAPM(shell.get(), QStringLiteral("PLAN NORD"), QString::fromLatin1(c.page),
                                  QString::fromLatin1(c.file));
        EXPECT_EQ(window->Tabs()->CurrentTabName(), QString::fromLatin1(c.selected));
        for (int i = 1; i < window->Tabs()->count(); ++i) {
            const QString tab = window->Tabs()->widget(i)->property("kvTabName").toString();
            EXPECT_EQ(startFileOf(window, tab),
                      tab == QLatin1String(c.fileOn) ? QString::fromLatin1(c.file) : QString())
                << qPrintable(tab);
        }
        delete window;
    }
}

// Opening registers the window: it is the shell's active project and document, and clients
// reach its members through ACTIVEDOCUMENT.
TEST_F(ProjectWindowTest, TheShellHandsOutTheOpenedWindowAsActiveDocument) {
    AutomationObject* automation = shell->Automation();
    EXPECT_TRUE(get(automation, QStringLiteral("ACTIVEDOCUMENT")).isNothing());
    WDTAPM* nord = open(QStringLiteral("Plan Nord"));
    WDTAPM* mueller = open(QString::fromUtf8("Müller Weg"));
    ASSERT_TRUE(nord && mueller);
    EXPECT_EQ(shell->AKTIVESPROJEKT(), QStringLiteral("Mueller_Weg"));
    EXPECT_EQ(shell->ACTIVEDOCUMENTNAME(), QString::fromUtf8("MÜLLER WEG"));

    const Variant active = get(automation, QStringLiteral("ACTIVEDOCUMENT"));
    ASSERT_TRUE(active.isObject());
    AutomationObject* document = active.object().local();
    ASSERT_EQ(document, mueller->Automation());
    EXPECT_EQ(get(document, QStringLiteral("TESTSTRING")).text(), QString::fromUtf8("Ich bin das Projekt Müller Weg"));
    EXPECT_EQ(get(document, QStringLiteral("s_pfad")).text(), QStringLiteral("Z:\\P\\MUELLER\\SACHDAT\\"));
    EXPECT_EQ(get(document, QStringLiteral("M_PFAD")).text(), QStringLiteral("Z:\\P\\MUELLER\\MEDIEN\\"));
    ASSERT_TRUE(document->dispatch(QStringLiteral("CZEICHNUNG"), CallKind::Put, {Variant("PLAN7")}).ok());
    EXPECT_EQ(mueller->CZEICHNUNG(), QStringLiteral("PLAN7"));
    EXPECT_FALSE(get(document, QStringLiteral("LPROTOTYP")).logical());

    // Activating the first window makes it the active project and document again.
    nord->windowActivated();
    EXPECT_EQ(shell->AKTIVESPROJEKT(), QStringLiteral("Plan_Nord"));
    EXPECT_EQ(shell->ACTIVEDOCUMENTNAME(), QStringLiteral("PLAN NORD"));
    EXPECT_EQ(shell->ShellStatusBar()->currentMessage(), QStringLiteral("Ich setze die Werte für: PLAN NORD"));
    EXPECT_EQ(get(automation, QStringLiteral("ACTIVEDOCUMENT")).object().local(), nord->Automation());

    // Destroyed, it leaves no active document until another window is activated.
    delete nord;
    EXPECT_EQ(shell->ACTIVEDOCUMENTNAME(), QString());
    EXPECT_TRUE(get(automation, QStringLiteral("ACTIVEDOCUMENT")).isNothing());
    mueller->windowActivated();
    EXPECT_EQ(get(automation, QStringLiteral("ACTIVEDOCUMENT")).object().local(), mueller->Automation());
}

// Automation clients that hold a project window call the record commands of its menu by name;
// each answers the window. The register's row is no plain record: "&Neu" and "&Kopieren" open
// the new-project wizard (one, brought forward) and append nothing, "Löschen" is the project
// deletion with its question, also on the information page.
TEST_F(ProjectWindowTest, TheRecordCommandsAnswerByNameOnTheWindowsAutomationObject) {
    WDTAPM* window = open(QStringLiteral("Plan Nord"));
    ASSERT_TRUE(window);
    AutomationObject* document = window->Automation();
    MyServer& table = window->ProjectServer();
    const auto call = [&](const char* member) {
        const platform::Result<Variant> r = document->dispatch(QString::fromLatin1(member), CallKind::Method, {});
        EXPECT_TRUE(r.ok()) << member << ": " << qPrintable(r.message());
        EXPECT_TRUE(r.ok() && r.value().isObject() && r.value().object().local() == document) << member;
    };
    const auto registerRows = [] {
        platform::xbase::Table::setHideDeleted(false);
        PM_DB other;
        const std::uint32_t rows = other.RecCount();
        platform::xbase::Table::setHideDeleted(true);
        return rows;
    };
    const std::uint32_t before = registerRows();
    const std::uint32_t own = table.RecNo();
    call("VIEWTABLE");
    EXPECT_EQ(window->CurrentView(), platform::gui::DataView::Browse);
    call("viewform");
    EXPECT_EQ(window->CurrentView(), platform::gui::DataView::Form);
    for (const char* member : {"DS_COPY", "DS_NEU", "ds_copy"}) {
        SCOPED_TRACE(member);
        call(member);
        EXPECT_EQ(registerRows(), before) << "no row but through the wizard";
        EXPECT_EQ(table.RecNo(), own);
        EXPECT_EQ(table.FieldGetTrim(QStringLiteral("P_NAME")), QStringLiteral("Plan Nord"));
        const QList<WDTAPROJEKTNEU*> wizards = shell->findChildren<WDTAPROJEKTNEU*>();
        ASSERT_EQ(wizards.size(), 1);
        EXPECT_TRUE(wizards.front()->isVisible());
    }
    call("SAVERECORD");
    // The deletion is the project deletion's, which leaves a project open in a window alone: its
    // window would save into a row nobody finds any more. It asks nothing.
    shell->setPROJEKTCHANGED(false);
    call("DS_DELETE");
    EXPECT_FALSE(table.Deleted());
    EXPECT_FALSE(shell->PROJEKTCHANGED());
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QString::fromUtf8("Projekt löschen"));
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Ein geöffnetes Projekt kann nicht gelöscht werden!"));
    EXPECT_EQ(registerRows(), before);
}

// The information page shows the same row: the commands reach the window's.
TEST_F(ProjectWindowTest, TheInformationPageGivesTheRecordCommandsToItsWindow) {
    WDTAPM* window = open(QStringLiteral("Plan Nord"));
    ASSERT_TRUE(window && window->InfoPage());
    MyServer& table = window->ProjectServer();
    const std::uint32_t before = table.RecCount();
    ASSERT_TRUE(window->InfoPage()->InvokeMember(QStringLiteral("DS_COPY")));
    EXPECT_EQ(table.RecCount(), before);
    EXPECT_EQ(shell->findChildren<WDTAPROJEKTNEU*>().size(), 1);
    script.pushButton(platform::gui::IDOK);
    ASSERT_TRUE(window->InfoPage()->InvokeMember(QStringLiteral("DS_DELETE")));
    EXPECT_FALSE(table.Deleted()) << "the window's own project is open";
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Ein geöffnetes Projekt kann nicht gelöscht werden!"));
}

// The activation of the window's frame in the shell's window area is the window's activation.
TEST_F(ProjectWindowTest, ActivatingTheFrameMakesTheWindowTheActiveDocument) {
    shell->show();
    WDTAPM* nord = open(QStringLiteral("Plan Nord"));
    WDTAPM* mueller = open(QString::fromUtf8("Müller Weg"));
    ASSERT_TRUE(nord && mueller);
    auto* frame = qobject_cast<QMdiSubWindow*>(nord->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->mdiArea()->setActiveSubWindow(frame);
    QApplication::processEvents();
    EXPECT_EQ(shell->ACTIVEDOCUMENTNAME(), QStringLiteral("PLAN NORD"));
}

// Closing: the last window disables "&AutoCAD anzeigen"; any other leaves it alone.
TEST_F(ProjectWindowTest, ClosingTheLastProjectDisablesShowingTheCadProgram) {
    WDTAPM* nord = open(QStringLiteral("Plan Nord"));
    WDTAPM* mueller = open(QString::fromUtf8("Müller Weg"));
    ASSERT_TRUE(nord && mueller);
    const int id = MENUGETID(shell->Menu(), QStringLiteral("AUTOCADANZEIGEN"));
    ASSERT_NE(id, 0);
    auto grayed = [&] { return (shell->Menu().GetState(id) & platform::gui::MF_GRAYED) != 0; };
    ASSERT_FALSE(grayed());
    nord->close();
    EXPECT_FALSE(grayed());
    EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("PLAN NORD")));
    EXPECT_TRUE(shell->ISOPENPROJEKT(QString::fromUtf8("MÜLLER WEG")));
    mueller->close();
    EXPECT_TRUE(grayed());
    EXPECT_TRUE(shell->PROJEKTLISTE().isEmpty());
}

// A running CAD program is hidden when the last project closes, and only then.
TEST_F(ProjectWindowTest, ClosingTheLastProjectHidesARunningCadProgram) {
    // A CAD program of this test's own, shown: its application object here, its bus name claimed.
    marovelion::testing::InProcessAcad cad;
    cad.model().invoke(QStringLiteral("Visible"), acadsim::CallKind::PropertyPut, {true});
    const auto puts = [&cad] { return cad.calls(QStringLiteral("Application.Visible"), QStringLiteral("put")).size(); };
    AcadLink& link = acadLink();
    const auto savedIni = link.settings().ini;
    const QString version = QStringLiteral("PW%1").arg(QCoreApplication::applicationPid());
    link.settings().ini = [version](const QString& section, const QString& key) {
        return section.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0 &&
                       key.compare(QLatin1String("ACADVERSION"), Qt::CaseInsensitive) == 0
                   ? version
                   : QString();
    };
    const platform::Result<QString> busName = platform::com::busNameForProgId(link.progId());
    ASSERT_TRUE(busName.ok());
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(*busName));
    link.OACAD = *cad.client();
    ASSERT_TRUE(link.CHKOLEOPEN());
    int window = 0;
    gpAcadWindow = &window;

    WDTAPM* nord = open(QStringLiteral("Plan Nord"));
    WDTAPM* mueller = open(QString::fromUtf8("Müller Weg"));
    ASSERT_TRUE(nord && mueller);
    nord->close();
    EXPECT_EQ(puts(), 0);
    EXPECT_NE(gpAcadWindow, nullptr);
    mueller->close();
    EXPECT_EQ(puts(), 1);
    EXPECT_FALSE(cad.model().visible());
    EXPECT_EQ(gpAcadWindow, nullptr);

    link.OACAD = platform::com::AutomationClient();
    QDBusConnection::sessionBus().unregisterService(*busName);
    link.settings().ini = savedIni;
}

// A project the register lacks gets no window; a name that merely begins another's is none.
TEST_F(ProjectWindowTest, AProjectTheRegisterLacksOpensNoWindow) {
    EXPECT_EQ(open(QStringLiteral("Plan")), nullptr);
    ASSERT_EQ(script.requests(platform::gui::ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(script.requests(platform::gui::ModalKind::MessageBox)[0].text, QStringLiteral("PLAN nicht gefunden!"));
    EXPECT_TRUE(shell->OPENPROJECTS().isEmpty());
    EXPECT_EQ(shell->ACTIVEDOCUMENTNAME(), QString());
}

namespace {

// The file page and the drawings page of an open project window.
struct ListPages {
    PM_TAB* files;
    TAB_ZEICHN* drawings;
};
ListPages listPagesOf(WDTAPM& window) {
    return {qobject_cast<PM_TAB*>(window.Tabs()->GetPage(QStringLiteral("TEXTE"))),
            qobject_cast<TAB_ZEICHN*>(window.Tabs()->GetPage(QStringLiteral("ZEICHNUNGEN")))};
}

}  // namespace

// The layouts of the list pages: the view groups carry "1" to "4"; writing the property
// selects the button; the file page's captions fall back to German without its library.
TEST_F(ProjectWindowTest, TheListPageLayoutsCarryTheirValuesAndCaptions) {
    const QString language = gcLanguageDll;
    gcLanguageDll = QStringLiteral("KV_FEHLT.DLL");
    WDTAPM* window = open(QStringLiteral("Plan Nord"));
    gcLanguageDll = language;
    ASSERT_NE(window, nullptr);
    const ListPages pages = listPagesOf(*window);
    ASSERT_NE(pages.files, nullptr);
    ASSERT_NE(pages.drawings, nullptr);
    PM_TAB& files = *pages.files;
    TAB_ZEICHN& drawings = *pages.drawings;
    struct View {
        const char* value;
        const char* button;
    };
    const View views[] = {{"1", "RB_GROSS"}, {"2", "RB_KLEIN"}, {"3", "RB_LISTE"}, {"4", "RB_DETAIL"}};
    for (const View& v : views) {
        SCOPED_TRACE(v.button);
        EXPECT_EQ(files.RBG_ANSICHT(QString::fromLatin1(v.value)), QString::fromLatin1(v.value));
        EXPECT_TRUE(files.findChild<QRadioButton*>(QString::fromLatin1(v.button))->isChecked());
        EXPECT_EQ(files.RBG_ANSICHT(), QString::fromLatin1(v.value));
        drawings.RBG_ANSICHT(QString::fromLatin1(v.value));
        EXPECT_TRUE(drawings.findChild<QRadioButton*>(QString::fromLatin1(v.button))->isChecked());
    }
    drawings.RBGDETAIL(QStringLiteral("2"));
    EXPECT_TRUE(drawings.findChild<QRadioButton*>(QStringLiteral("RDBGESAMT"))->isChecked());
    EXPECT_EQ(drawings.RBGDETAIL(), QStringLiteral("2"));
    drawings.ZINFO(QStringLiteral("Notiz"));
    EXPECT_EQ(drawings.ZINFO(), QStringLiteral("Notiz"));

    struct Caption {
        const char* name;
        const char* text;
        const char* tooltip;
    };
    const Caption captions[] = {
        {"PB_NEU", "&Neu erstellen", "neue Datei erstellen"},
        {"PB_BEARBEITEN", "Ö&ffnen", "markierte Datei öffnen"},
        {"GB_TYP", "Dateityp", ""},
        {"CB_TYP", "", "angezeigten Dateityp auswählen"},
        {"RBG_ANSICHT", "&Ansicht", ""},
        {"RB_GROSS", "&Große Symbole", "Große Symbole anzeigen"},
        {"RB_KLEIN", "&Kleine Symbole", "Kleine Symbole anzeigen"},
        {"RB_LISTE", "&Liste", "Listenform anzeigen"},
        {"RB_DETAIL", "&Details", "Detaillierte Informationen anzeigen"},
    };
    for (const Caption& c : captions) {
        SCOPED_TRACE(c.name);
        QWidget* w = files.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tooltip));
    }
}

// The context menu of the lists: its items run the page's methods by name; a file page has no
// drawing import, so it does not offer that item.
TEST_F(ProjectWindowTest, TheContextMenuRunsThePagesMethodsByName) {
    PM_MENU menu;
    std::vector<std::pair<int, QString>> items;
    for (const auto& e : menu.Items()) items.emplace_back(e.id, e.name);
    const std::vector<std::pair<int, QString>> expected = {
        {1431, "PB_BEARBEITEN"},  {1433, "PB_NEU"},   {1435, "PB_LOESCHEN"}, {1438, "VIEWICONS"},
        {1439, "VIEWSMALLICONS"}, {1440, "VIEWLIST"}, {1441, "VIEWDETAIL"},  {1443, "LOADDWG"},
    };
    EXPECT_EQ(items, expected);

    WDTAPM* window = open(QStringLiteral("Plan Nord"));
    ASSERT_NE(window, nullptr);
    const ListPages pages = listPagesOf(*window);
    ASSERT_NE(pages.files, nullptr);
    ASSERT_NE(pages.drawings, nullptr);
    PM_TAB& files = *pages.files;
    EXPECT_FALSE(files.InvokeMember(QStringLiteral("LOADDWG")));
    EXPECT_TRUE(files.InvokeMember(QStringLiteral("pb_bearbeiten")));
    auto* list = files.findChild<QWidget*>(QStringLiteral("LV_DATEIEN"));
    ASSERT_NE(list, nullptr);
    auto* popup = list->findChild<QMenu*>(QStringLiteral("PM_MENU"));
    ASSERT_NE(popup, nullptr);
    QStringList captions;
    for (QAction* a : popup->actions())
        if (!a->isSeparator() && a->isVisible()) captions << a->text();
    EXPECT_EQ(captions,
              (QStringList{QString::fromUtf8("Ö&ffnen"), "&Neu...", QString::fromUtf8("&Löschen..."), "&Ansicht"}));
    // The drawing page keeps it.
    auto* drawingsPopup =
        pages.drawings->findChild<QWidget*>(QStringLiteral("LV_DATEIEN"))->findChild<QMenu*>("PM_MENU");
    ASSERT_NE(drawingsPopup, nullptr);
    QStringList drawingCaptions;
    for (QAction* a : drawingsPopup->actions())
        if (!a->isSeparator() && a->isVisible()) drawingCaptions << a->text();
    EXPECT_TRUE(drawingCaptions.contains("Zeichnung &importieren...")) << drawingCaptions.join(", ").toStdString();
}

// What of `control` lies outside the window's frame in the shell's window area, or empty: the
// frame holds it, and the window area shows the frame or scrolls to it.
QString outsideTheFrame(QWidget* control, QMdiSubWindow* frame) {
    const QRect inFrame(control->mapTo(frame, QPoint(0, 0)), control->size());
    if (!frame->rect().contains(inFrame))
        return QStringLiteral("%1 at %2, %3 (%4 x %5) lies outside its frame of %6 x %7")
            .arg(control->objectName(), QString::number(inFrame.x()), QString::number(inFrame.y()),
                 QString::number(inFrame.width()), QString::number(inFrame.height()), QString::number(frame->width()),
                 QString::number(frame->height()));
    return {};
}

// The window's content follows its frame in a new shell on a 1280 x 800 screen: as it opens,
// dragged larger and maximised, the tab control fills the frame and the tabs, the information
// fields and "&Bilanz" lie inside it; dragged smaller than its layout, the window keeps its
// least size and the shell's window area scrolls to the rest.
TEST_F(ProjectWindowTest, TheContentFollowsItsFrameAndTheWindowAreaScrollsWhereItIsSmaller) {
    shell->setGeometry(ShellDefaultGeometry(QRect(0, 0, 1280, 800)));
    shell->show();
    WDTAPM* window = open(QStringLiteral("Plan Nord"));
    ASSERT_NE(window, nullptr);
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    QMdiArea* area = shell->MdiArea();
    platform::gui::TabControl* tabs = window->Tabs();
    const QSize layout = window->sizeHint();
    const QRect laidTabs = tabs->geometry();
    auto* drawings = tabs->GetPage(QStringLiteral("ZEICHNUNGEN"));
    ASSERT_NE(drawings, nullptr);
    auto* bilanz = drawings->findChild<QPushButton*>(QStringLiteral("PBFLAECHE"));
    ASSERT_NE(bilanz, nullptr);
    ASSERT_EQ(bilanz->text(), QStringLiteral("&Bilanz"));

    const struct {
        const char* what;
        std::function<void()> size;
        bool larger;
    } cases[] = {
        {"as it opens", [] {}, false},
        {"dragged larger", [&] { frame->resize(area->viewport()->size() - QSize(20, 20)); }, true},
        {"maximised", [&] { frame->showMaximized(); }, true},
        {"restored", [&] { frame->showNormal(); }, false},
        {"dragged smaller", [&] { frame->resize(layout / 2); }, false},
        {"in a small shell, maximised",
         [&] {
             shell->resize(640, 480);
             frame->showMaximized();
         },
         false},
    };
    int gapAsOpened = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.size();
        QApplication::processEvents();
        const QSize room = frame->widget()->size();
        std::printf("project window %s: %d x %d in a frame of %d x %d (window area %d x %d)\n", c.what, room.width(),
                    room.height(), frame->width(), frame->height(), area->viewport()->width(),
                    area->viewport()->height());
        EXPECT_GE(room.width(), layout.width());
        EXPECT_GE(room.height(), layout.height());
        // The tab control keeps its margins of the layout on every side.
        EXPECT_EQ(tabs->geometry().topLeft(), laidTabs.topLeft());
        EXPECT_NEAR(window->width() - tabs->geometry().x() - tabs->width(), laidTabs.x(), 1);
        EXPECT_NEAR(window->height() - tabs->geometry().y() - tabs->height(), laidTabs.y(), 1);
        if (c.larger) {
            EXPECT_GT(tabs->width(), laidTabs.width());
        }
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            const QRect tab = tabs->tabBar()->tabRect(i);
            const QRect inFrame(tabs->tabBar()->mapTo(frame, tab.topLeft()), tab.size());
            EXPECT_TRUE(frame->rect().contains(inFrame)) << qPrintable(tabs->tabText(i));
        }
        tabs->setCurrentIndex(tabs->indexOf(drawings));
        QApplication::processEvents();
        EXPECT_EQ(outsideTheFrame(bilanz, frame), QString());
        // The drawings page is never smaller than its layout, and its buttons keep their distance
        // to its right edge.
        const QSize pageLayout = static_cast<MyDataWindow*>(drawings)->Anchors().reference();
        EXPECT_GE(drawings->width(), pageLayout.width());
        EXPECT_GE(drawings->height(), pageLayout.height());
        const int gap = drawings->width() - bilanz->geometry().right();
        if (gapAsOpened < 0) gapAsOpened = gap;
        EXPECT_EQ(gap, gapAsOpened);
        EXPECT_LAYOUT_FITS(window);
        // What lies past the window area's edge is reached by scrolling.
        const QRect shown = QRect(frame->pos(), frame->size());
        const QRect viewport(QPoint(0, 0), area->viewport()->size());
        if (!viewport.contains(shown)) {
            EXPECT_TRUE(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible());
            if (shown.right() > viewport.right()) EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
            if (shown.bottom() > viewport.bottom()) EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
        }
    }
}

// A picture of the window on every page, and what the pictures show: each page in front in
// turn, with its controls shown, none cut at its page's or group's edge, lying on another or
// too small for its text.
TEST_F(ProjectWindowTest, ScreenshotsOfEveryPage) {
    shell->resize(1000, 720);
    shell->show();
    WDTAPM* window = open(QStringLiteral("Plan Nord"));
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->width(), window->sizeHint().width());
    ASSERT_GT(window->Tabs()->count(), 0);
    for (int i = 0; i < window->Tabs()->count(); ++i) {
        window->Tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = window->Tabs()->widget(i);
        const QString tab = page->property("kvTabName").toString();
        SCOPED_TRACE(tab.toStdString());
        EXPECT_TRUE(page->isVisible());
        int shown = 0;
        for (const QWidget* control : page->findChildren<QWidget*>()) shown += control->isVisible() ? 1 : 0;
        EXPECT_GT(shown, 0) << "an empty page";
        if (!platform::gui::screenshotDir().isEmpty()) {
            EXPECT_FALSE(platform::gui::saveScreenshot(window, QStringLiteral("project-window-") + tab).isEmpty());
        }
    }
    EXPECT_LAYOUT_FITS(window);  // every page in turn
}
