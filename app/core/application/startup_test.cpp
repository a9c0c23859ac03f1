/*
 * Runs the start and the close of the program against a scratch data directory, with the modal
 * boxes caught by a ModalScript. The Startup fixture replaces the services with steps that note
 * their name and the welcome window's text in `calls`, so a test reads from one list both the
 * order of the stages and what the user saw at each. A test first writes its registry numbers,
 * settings file or damaged table, then runs the start or the close, then compares boxes, stored
 * values and `calls`. Registry and files outlive a single pass, so tests that loop over variants
 * reset what they use at the top of the loop.
 */
#include "app/core/application/startup.h"
#include "app/core/cad/acad_link.h"
#include "app/core/common/program_log.h"
#include "app/core/shell/commands/shell_commands.h"
#include "app/core/shell/shell_geometry.h"
#include "app/core/shell/shell_projects.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/startup_notices.h"
#include "app/core/windows/welcome_window.h"
#include "lib/class_registry.h"
#include "lib/font.h"
#include "lib/global_store.h"
#include "lib/my_data_window.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/status_bar.h"
#include "platform/registry/registry.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>

using namespace marovelion;

namespace {

// Has to be the path the program uses as its registry root: the tests write below it what the code
// under test reads, and the other way round.
const QString kRoot = QStringLiteral("SOFTWARE\\Veldrak\\Korvalin\\Marovelion5");

// Answers the text of the first visible welcome window, or a fixed phrase when there is none. A
// hidden window counts as none, so the notes in `calls` tell what is on the screen.
QString welcomeText() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* welcome = qobject_cast<wdtaWelcome*>(w); welcome && welcome->isVisible()) return welcome->TXTACTION();
    return QStringLiteral("(kein Begrüßungsfenster)");
}

// What the shell relies on of the project explorer: closing it tells the shell.
class ExplorerDouble : public MyDataWindow {
public:
    explicit ExplorerDouble(MYSHELLWINDOW& shell)
        : MyDataWindow(&shell, QStringLiteral("PROJEKTEXPLORER")), shell_(shell) {}

protected:
    // Resets the shell's mark of an open explorer before the base class goes on;
    // ClosingTheShellAsksItsOwnerToQuit checks that it is 0 after the end.
    void Closing() override {
        shell_.setNPROJEKTLADEN(0);
        MyDataWindow::Closing();
    }

private:
    MYSHELLWINDOW& shell_;
};

// GoogleTest makes a new fixture for each test, so `calls` and `projectTableOk` start afresh,
// while the window class and the commands entered through static functions of the shell are simply
// entered again.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // The project explorer comes from the projects subsystem; a data window stands in for it.
        MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("PROJEKTEXPLORER"),
                                           [](MYSHELLWINDOW& s) -> QWidget* { return new ExplorerDouble(s); });
        // So do the items of the subsystems that the start-up's menu arranges around its own.
        MYSHELLWINDOW::DefineCommands({
            {QStringLiteral("DATEIPROJEKTNEU"), {kIdDatei, 20, kIdProjektNeu, QStringLiteral("Projekt &neu")}},
            {QStringLiteral("WDLGPROJEKTLOESCHEN"),
             {kIdDatei, 30, kIdProjektLoeschen, QStringLiteral("Projekt &löschen")}},
            {QStringLiteral("EXTRASFESTSETZUNGEN"),
             {kIdObjektverwaltung, 5, kIdFestsetzungen, QStringLiteral("Festsetzungen überarbeiten"), {}, false, true}},
            {QStringLiteral("EXTRASOBJEKTVERWALTUNG"),
             {kIdObjektverwaltung, 10, kIdAktuellesProfil, QStringLiteral("&Aktuelles Profil bearbeiten")}},
        });
        const QString dir = testing_env::scratchDir() + QStringLiteral("/DBK");
        QDir().mkpath(dir);
        // Tables and the settings file are looked for by bare name, so the current directory
        // decides which ones a test meets.
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok());
        // Makes a step that notes its name when it runs. The welcome text is read at that moment
        // and not here, so the note belongs to the stage in which the step was called.
        auto step = [this](const char* name) {
            return [this, name] { calls << QString::fromLatin1(name) + QStringLiteral(": ") + welcomeText(); };
        };
        services.initGlobals = step("INITGLOBALS");
        services.initRegistry = step("INITREGISTRY");
        services.chkReorg = step("CHKREORG");
        services.chkDbFestsetz = step("CHKDBFESTSETZ");
        services.chkUpdateObjektDbs = step("CHKUPDATEOBJEKTDBS");
        services.chkFlBilIndex = step("CHKFLBILINDEX");
        services.acadStart = step("ACADSTART");
        // Also notes whether the shell is still hidden. `projectTableOk` is read at the call, so a
        // test can change it after SetUp().
        services.chkProjektDb = [this] {
            MYSHELLWINDOW* s = MYSHELLWINDOW::instance();
            calls << QStringLiteral("CHKPROJEKTDB: ") + welcomeText() +
                         (s && !s->isVisible() ? QStringLiteral(" (Shell verborgen)")
                                               : QStringLiteral(" (Shell sichtbar)"));
            return projectTableOk;
        };
        services.chkForUpdate = step("CHKFORUPDATE");
        services.destroyGlobals = step("DESTROYGLOBALS");
        services.quit = step("QUIT");
    }
    // Deleting null does nothing, so tests that got no shell, or deleted it themselves, need no
    // special case.
    void TearDown() override {
        delete MYSHELLWINDOW::instance();
        QApplication::processEvents();
    }
    void writeFenster(int x, int y, int w, int h) {
        Class_HKCU reg;
        reg.WriteInt(kRoot + QStringLiteral("\\Fenster"), QStringLiteral("X"), x);
        reg.WriteInt(kRoot + QStringLiteral("\\Fenster"), QStringLiteral("Y"), y);
        reg.WriteInt(kRoot + QStringLiteral("\\Fenster"), QStringLiteral("Breite"), w);
        reg.WriteInt(kRoot + QStringLiteral("\\Fenster"), QStringLiteral("Hoehe"), h);
    }
    int fenster(const char* name) {
        Class_HKCU reg;
        return reg.GetInt(kRoot + QStringLiteral("\\Fenster"), QString::fromLatin1(name));
    }
    // Decodes the name as UTF-8 because the names of the preferences contain umlauts; fenster()
    // and its plain ASCII names manage with Latin-1.
    void setExtras(const char* name, int value) {
        Class_HKCU reg;
        reg.WriteInt(kRoot + QStringLiteral("\\Extras"), QString::fromUtf8(name), value);
    }
    // The preferences were saved once: their leading value is written, so that their numbers count.
    static void preferencesSaved() {
        Class_HKCU reg;
        reg.WriteString(kRoot + QStringLiteral("\\Extras"), QStringLiteral("Allgemein-EditFont"), QStringLiteral("1"));
    }

    StartupServices services;
    // One entry for each recorded step, in the order of the calls: the step's name, a colon and
    // the welcome window's text at that time.
    QStringList calls;
    bool projectTableOk = true;
};

}  // namespace

// The text beside each name shows that the welcome window was updated before the step ran and not
// after it. CHKFORUPDATE is absent from the list, as the service-pack check is not switched on
// here.
TEST_F(Startup, StagesInOrder) {
    // Written before the start, since RunStartup() reads the list while it builds the menu.
    ASSERT_TRUE(WriteRecentProjects({"Plan Nord", "B", "C", "D", "E"}).ok());
    MYSHELLWINDOW* shell = RunStartup(nullptr, services);
    ASSERT_NE(shell, nullptr);
    const QString acad = QStringLiteral("Ich lade ") + AcadLink::GETACADVERSION();
    const QStringList expected{
        "INITGLOBALS: Ich prüfe Datenkonsistenz...",
        "INITREGISTRY: Ich prüfe Datenkonsistenz...",
        "CHKREORG: Ich prüfe Datenkonsistenz...",
        "CHKDBFESTSETZ: Ich prüfe Datenkonsistenz...",
        "CHKUPDATEOBJEKTDBS: Ich prüfe Datenkonsistenz...",
        "CHKFLBILINDEX: Ich prüfe Datenkonsistenz...",
        "ACADSTART: " + acad,
        "CHKPROJEKTDB: Ich prüfe die Umgebung... (Shell verborgen)",
    };
    EXPECT_EQ(calls, expected);
    QApplication::processEvents();
    EXPECT_EQ(welcomeText(), QStringLiteral("(kein Begrüßungsfenster)"));
    EXPECT_TRUE(shell->isVisible());
    EXPECT_EQ(shell->windowTitle(), QStringLiteral("Korvalin Marovelion 5 Manager"));
    EXPECT_NE(shell->NPROJEKTLADEN(), 0u);  // the explorer is open
    EXPECT_TRUE(shell->AKTIVESPROJEKT().isEmpty());
    EXPECT_FALSE(shell->Menu().Action(7758)->isEnabled());
    // Status bar.
    auto* bar = shell->ShellStatusBar();
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("PERMANENT"))->text(),
              QStringLiteral("Korvalin Marovelion 5 Manager"));
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("MAPVERSION"))->text(),
              QStringLiteral("CAD: ") + AcadLink::GETACADVERSION());
    // Checks the hint, which StatusItem fixes, and not the actual width, which a narrow shell may
    // make smaller.
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("MAPVERSION"))->sizeHint().width(), 380);
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("KVVERSION"))->sizeHint().width(), 125);
    EXPECT_EQ(GetGlobal(QStringLiteral("OSTATUSBAR")).value<QObject*>(), bar);
    // Five recent items in front of the exit item, with one separator above it.
    QStringList datei;
    for (QAction* a : shell->Popup(kIdDatei)->actions()) datei << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Skips the first five entries, which are the four project items and the separator after them.
    EXPECT_EQ(datei.mid(5), (QStringList{"&1 Plan Nord", "&2 B", "&3 C", "&4 D", "&5 E", "-", "&Beenden\tALT+F4"}));
    EXPECT_EQ(shell->Menu().StatusText(2), QStringLiteral("Projekt Plan Nord öffnen"));
    // First start: no stored geometry, a size taken from the screen, centred on it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(shell->geometry().size(), ShellDefaultGeometry(screen).size());
    EXPECT_EQ(shell->pos(), ShellDefaultGeometry(screen).topLeft());
}

TEST_F(Startup, StoredGeometryIsClampedAndFestsetzungenInserted) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int height = screen.height() - 40;  // what fits the screen is kept
    // Of these numbers -40 is raised to 0 and 300 to 640, while 30 and the height are within the
    // limits and come back unchanged.
    writeFenster(-40, 30, 300, height);
    qputenv("Korvalin", "KVNT14");
    MYSHELLWINDOW* shell = RunStartup(nullptr, services);
    // Cleared before the first assertion that can leave the test, so the variable does not reach
    // later tests.
    qunsetenv("Korvalin");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->pos(), QPoint(0, 30));
    EXPECT_EQ(shell->size(), QSize(640, height));
    // SetUp() enters this item with position 5 and the profile item with 10, so it stands first
    // once the environment variable lets it in.
    EXPECT_EQ(shell->Popup(kIdObjektverwaltung)->actions().first()->text(),
              QStringLiteral("Festsetzungen überarbeiten"));
    QStringList datei;
    for (QAction* a : shell->Popup(kIdDatei)->actions()) datei << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // No recent projects were written, so the numbered items and their separator are missing.
    EXPECT_EQ(datei.size(), 6);  // four project items, one separator, "&Beenden"
}

// A size kept from a larger screen is shrunk to the free area of this one, and the window moved
// back onto it; what fits is kept.
TEST(ShellStoredGeometry, ASizeLargerThanTheScreenIsShrunkAndTheWindowMovedOntoIt) {
    // A fixed screen makes the expected numbers independent of the machine. For 800 x 600 at 1000,
    // 600 the window moves to 1280 - 800 = 480 and 800 - 600 = 200; 300 x 200 at -40, 30 first
    // grows to 640 x 480 and then only x changes, to 0.
    const QRect screen(0, 0, 1280, 800);
    // Width and height are judged separately: one that is too large takes size and position of the
    // default geometry in its own direction. A stored 1900 x 700 at 600, 300 gets the default x
    // and width, keeps its height of 700 and moves up to 800 - 700 = 100.
    const QRect first = ShellDefaultGeometry(screen);
    const struct {
        QRect stored;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1080), first},
        {QRect(600, 300, 1900, 700), QRect(first.x(), 100, first.width(), 700)},
        {QRect(10, 500, 1000, 1000), QRect(10, first.y(), 1000, first.height())},
        {QRect(1000, 600, 800, 600), QRect(480, 200, 800, 600)},
        {QRect(20, 30, 1280, 800), QRect(0, 0, 1280, 800)},
        {QRect(20, 30, 700, 500), QRect(20, 30, 700, 500)},
        {QRect(-40, 30, 300, 200), QRect(0, 30, 640, 480)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellStoredGeometry(c.stored, screen), c.expected)
            << c.stored.x() << "," << c.stored.y() << " " << c.stored.width() << "x" << c.stored.height();
    // A free area that does not begin at the screen's corner (a panel on the left and on top).
    EXPECT_EQ(ShellStoredGeometry(QRect(0, 0, 700, 500), QRect(64, 28, 1216, 772)), QRect(64, 28, 700, 500));
}

// The shell's own commands are entered before the shell is made: their menu items, their
// members without arguments and those with arguments are there from the start.
TEST_F(Startup, TheShellItMakesCarriesTheShellsOwnCommands) {
    MYSHELLWINDOW* shell = RunStartup(nullptr, services);
    ASSERT_NE(shell, nullptr);
    const QStringList group = ShellCommandGroup();
    // Without this an empty group would let the loop below pass without checking a single command.
    ASSERT_FALSE(group.isEmpty());
    for (const QString& name : group) EXPECT_TRUE(shell->HasCommand(name)) << name.toStdString();
    QStringList internet;
    for (QAction* a : shell->Popup(kIdInternet)->actions()) internet << a->text();
    EXPECT_TRUE(internet.contains(QStringLiteral("Korvalin &Homepage"))) << internet.join(u'|').toStdString();
    const QStringList members = shell->Automation()->memberNames();
    for (const char* name : {"GOWWW", "SHOWMEMORY", "SHOWGESETZE", "CHKSYSTEMPATHS", "SHOWHELP"})
        EXPECT_TRUE(members.contains(QString::fromLatin1(name))) << name;
}

TEST_F(Startup, AStoredSizeLargerThanTheScreenOpensTheShellInsideIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Too large in both directions, by 600 and by 400, so width and height both fall back to the
    // default geometry.
    writeFenster(200, 100, screen.width() + 600, screen.height() + 400);
    MYSHELLWINDOW* shell = RunStartup(nullptr, services);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->size(), ShellDefaultGeometry(screen).size());
    shell->show();
    // The window system may report the frame only after the window was shown, so events run before
    // frameGeometry() is read.
    QApplication::processEvents();
    const QRect frame = shell->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
}

TEST_F(Startup, ServicePackCheckOnlyWhenSwitchedOn) {
    for (const char* value : {"0", "1"}) {
        calls.clear();
        Class_HKCU reg;
        reg.WriteString(kRoot + QStringLiteral("\\Extras"), QStringLiteral("OnlineUpdate"), QString::fromLatin1(value));
        ASSERT_NE(RunStartup(nullptr, services), nullptr);
        // When the check runs it is the last step. With "0" the last entry is another step, so the
        // comparison expects false there.
        EXPECT_EQ(calls.last().startsWith(QStringLiteral("CHKFORUPDATE")), value[0] == '1') << value;
        // The next pass makes a shell of its own, so this one has to go first.
        delete MYSHELLWINDOW::instance();
    }
}

TEST_F(Startup, FailedProjectTableCheckEndsCleanly) {
    projectTableOk = false;
    platform::gui::ModalScript script;
    EXPECT_EQ(RunStartup(nullptr, services), nullptr);
    QApplication::processEvents();
    // Without a running event loop processEvents() leaves deferred deletes in the queue, so they
    // are sent by hand before the test looks for leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Guards the index below, which would be negative with fewer than three entries.
    ASSERT_GE(calls.size(), 3);
    EXPECT_TRUE(calls[calls.size() - 3].startsWith(QStringLiteral("CHKPROJEKTDB")));
    // The text part proves that the welcome window was gone before the globals were released, and
    // QUIT comes after both.
    EXPECT_EQ(calls[calls.size() - 2], QStringLiteral("DESTROYGLOBALS: (kein Begrüßungsfenster)"));
    EXPECT_EQ(calls.last(), QStringLiteral("QUIT: (kein Begrüßungsfenster)"));
    EXPECT_EQ(MYSHELLWINDOW::instance(), nullptr);
    const auto beeps = script.requests(platform::gui::ModalKind::Beep);
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].style, unsigned(platform::gui::MB_ICONEXCLAMATION));
    // The failure itself gives only a beep and a line in the log; a box appears when a check has
    // noted something, as in the next test.
    EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
}

// What the data checks found is told before the shell shows, each in a box that names the file:
// a table cut short that the engine could read only after lowering its count, and a register
// the project check could not read; then the start ends as before.
TEST_F(Startup, WhatTheDataChecksFoundIsToldInBoxesThatNameTheFile) {
    const QString dir = testing_env::scratchDir() + QStringLiteral("/DBK");
    const QString table = dir + QStringLiteral("/FLBIL.DBF");
    // ASSERT_* needs a function that returns void and leaves only this lambda. The start would go
    // on after a failure here, and the test is marked as failed all the same.
    services.chkFlBilIndex = [table] {
        ASSERT_TRUE(platform::xbase::Table::create(table, {{QStringLiteral("NR"), 'N', 8, 0}}).ok());
        {
            auto t = platform::xbase::Table::open(table);
            ASSERT_TRUE(t.ok());
            for (int i = 1; i <= 3; ++i) {
                ASSERT_TRUE((*t)->append().ok());
                ASSERT_TRUE((*t)->fieldPut(QStringLiteral("NR"), platform::xbase::Value(i)).ok());
                ASSERT_TRUE((*t)->commit().ok());
            }
        }
        QFile f(table);
        // A record takes 9 bytes, the deletion flag and 8 digits, so three records are 27 bytes,
        // or 28 with an end mark. After the cut 15 or 16 remain: one whole record and a part of
        // the second.
        ASSERT_TRUE(f.resize(f.size() - 12));  // cut inside the second record
        auto again = platform::xbase::Table::open(table);
        // Opening has to succeed in spite of the cut: the count goes down from 3 to 1, and the
        // notice about it becomes the first box.
        ASSERT_TRUE(again.ok()) << again.message().toStdString();
    };
    const QString unreadable = QStringLiteral("Die Projektdatenbank \"PROJEKTE.DBF\" kann nicht gelesen werden.");
    services.chkProjektDb = [unreadable] {
        // Noted after the first showing of the notices, so its box comes from the second showing,
        // just before the start ends.
        noteAtStartup(unreadable);
        return false;
    };
    platform::gui::ModalScript script;
    EXPECT_EQ(RunStartup(nullptr, services), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    // The order is fixed by the two showings: the damaged table after the data checks, the
    // unreadable register after the project table check.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(
        boxes[0].text.contains(QStringLiteral("FLBIL.DBF\" war beschädigt: Ihr Kopf zählt 3 Datensätze, die "
                                              "Datei enthält aber nur 1 vollständige.")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("FLBIL_"))) << "the copy is named";
    EXPECT_EQ(boxes[1].text, unreadable);
    EXPECT_EQ(script.requests(platform::gui::ModalKind::Beep).size(), 1u);
    EXPECT_EQ(MYSHELLWINDOW::instance(), nullptr);
}

// The core runs the subsystems' steps as they entered them and knows no table of theirs: a step
// nobody entered touches no file of the data directory, and the project table check answers TRUE.
TEST_F(Startup, AStepNoSubsystemEnteredDoesNothing) {
    const SubsystemStartupSteps entered = registeredStartupSteps();
    // The shared steps are emptied only while the defaults are built and put back at once. That is
    // enough, because DefaultStartupServices() copies what it finds and does not look again when a
    // step is called.
    registeredStartupSteps() = SubsystemStartupSteps();
    const StartupServices defaults = DefaultStartupServices(QString(), {});
    registeredStartupSteps() = entered;
    const QString dir = testing_env::scratchDir() + QStringLiteral("/DBK");
    defaults.chkDbFestsetz();
    defaults.chkUpdateObjektDbs();
    defaults.chkFlBilIndex();
    EXPECT_TRUE(defaults.chkProjektDb());
    // A step that had made a table or an index would have left a file here.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList());
}

// Each case closes a shell of its own with the geometry setting switched on. A close that goes
// through must therefore write new numbers, and a refused one must leave the 5 and the 700 written
// beforehand.
TEST_F(Startup, CloseQuestionBranches) {
    struct Case {
        bool ohneFrage;
        int bestaetigen;
        int answer;  // 0: no question expected
        bool closes;
    };
    const Case cases[] = {
        {false, 0, 0, true},
        {false, 1, platform::gui::IDYES, true},
        {false, 1, platform::gui::IDNO, false},
        {true, 1, 0, true},  // after the reorganisation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ohneFrage << c.bestaetigen << c.answer);
        calls.clear();
        setExtras("Allgemein-Beenden_Bestätigen", c.bestaetigen);
        // Without this the settings file's entry would count, and the numbers written around it
        // would have no effect.
        preferencesSaved();
        setExtras("Allgemein-Größe_Merken", 1);
        writeFenster(5, 5, 700, 500);
        MYSHELLWINDOW shell;
        shell.setBEENDENOHNEFRAGE(c.ohneFrage);
        // Chosen to meet the limits of the close: x -30 is stored as 0 and the width 500 as 640,
        // while the height 600 is above its minimum of 480 and is stored as it is.
        shell.move(-30, 10);
        shell.resize(500, 600);
        platform::gui::ModalScript script;
        // An answer of 0 stands for no question, so no button is queued for it.
        if (c.answer) script.pushButton(c.answer);
        EXPECT_EQ(ShellQueryClose(shell, services), c.closes);
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Korvalin Marovelion 5"));
            EXPECT_EQ(boxes[0].text, QStringLiteral("Das Programm wird beendet!"));
            // MB_DEFBUTTON1 has the value 0, so the style is the same without naming it.
            EXPECT_EQ(boxes[0].style, unsigned(platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION));
            EXPECT_EQ(boxes[0].owner, &shell);
        }
        if (c.closes) {
            // QUIT is not among the calls: ShellQueryClose() only answers whether the shell may
            // close, and quitting hangs on the closed handler, which RunStartup() sets and this
            // bare shell does not have.
            EXPECT_EQ(calls, QStringList{QStringLiteral("DESTROYGLOBALS: (kein Begrüßungsfenster)")});
            EXPECT_EQ(fenster("X"), 0);
            // Compared with the real frame and not with the 10 given to move(), since the window
            // system may place the window elsewhere.
            EXPECT_EQ(fenster("Y"), shell.frameGeometry().y());
            EXPECT_EQ(fenster("Breite"), 640);
            EXPECT_EQ(fenster("Hoehe"), 600);
        } else {
            EXPECT_TRUE(calls.isEmpty());
            EXPECT_EQ(fenster("X"), 5);  // nothing saved
            EXPECT_EQ(fenster("Breite"), 700);
        }
    }
}

// A geometry the user's hive cannot take at the end is told, and the program ends all the same.
TEST_F(Startup, AGeometryThatCannotBeKeptAtTheEndIsTold) {
    preferencesSaved();
    setExtras("Allgemein-Größe_Merken", 1);
    writeFenster(5, 6, 700, 500);
    namespace reg = platform::registry;
    // A directory in the place of the lock file keeps the hive from being written, while its
    // values can still be read.
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    // A plain file of this name would stop mkpath() from making the directory.
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    MYSHELLWINDOW shell;
    shell.resize(900, 900);
    platform::gui::ModalScript script;
    EXPECT_TRUE(ShellQueryClose(shell, services));
    // Removed directly after the call, before the checks, so that a failing one does not leave the
    // hive blocked for later tests.
    ASSERT_TRUE(QDir().rmdir(lock));
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    // Four values were to be written, yet there is one box, because the loop stops at the first
    // failure.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral(
        "Die Fenstergröße und -position konnten nicht gespeichert werden.\r\n\r\nDie Registrierungsdatei")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].owner, &shell);
    EXPECT_EQ(fenster("Breite"), 700);
}

// With the setting at 0 the close skips the geometry as a whole: the shell's 900 x 900 leaves no
// trace, and the stored 700 and 6 remain.
TEST_F(Startup, GeometryKeptWhenNotRemembered) {
    preferencesSaved();
    setExtras("Allgemein-Größe_Merken", 0);
    writeFenster(5, 6, 700, 500);
    MYSHELLWINDOW shell;
    shell.resize(900, 900);
    EXPECT_TRUE(ShellQueryClose(shell, services));
    EXPECT_EQ(fenster("Breite"), 700);
    EXPECT_EQ(fenster("Y"), 6);
}

// "Fenstergröße und -position merken" is one setting: the shell's end keeps to what the
// preferences page shows, which is the settings file's entry until the preferences were saved
// (the shipped file ticks it), and the saved number after that.
TEST_F(Startup, TheShellsEndKeepsTheGeometryAsThePreferencesShowIt) {
    struct Case {
        const char* what;
        const char* ini;  // nullptr: no settings file
        bool saved;       // the preferences were saved once
        int number;       // "Allgemein-Größe_merken"; -1: absent
        bool keeps;
    };
    // The last two cases set file and registry against each other in both directions, so neither
    // source can win by chance.
    const Case cases[] = {
        {"a fresh installation with the shipped file", "[Allgemein]\r\nEditFont=1\r\nGröße_Merken=1\r\n", false, -1,
         true},
        {"a fresh installation whose file says no", "[Allgemein]\r\nGröße_merken=0\r\n", false, -1, false},
        {"neither file nor preferences", nullptr, false, -1, false},
        {"saved preferences ticked over the file's no", "[Allgemein]\r\nGröße_merken=0\r\n", true, 1, true},
        {"saved preferences not ticked over the file's yes", "[Allgemein]\r\nGröße_Merken=1\r\n", true, 0, false},
    };
    const QString extras = kRoot + QStringLiteral("\\Extras");
    const QString ini = testing_env::scratchDir() + QStringLiteral("/DBK/Korvalin.INI");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Class_HKCU reg;
        // The registry and the settings file outlive a pass, so what the previous case wrote is
        // removed first; a leftover EditFont value would make this case count as saved.
        reg.DeleteValue(extras, QStringLiteral("Allgemein-EditFont"));
        reg.DeleteValue(extras, QStringLiteral("Allgemein-Größe_merken"));
        QFile::remove(ini);
        if (c.ini) ASSERT_TRUE(testing_env::writeFile(ini, QByteArray(c.ini)));
        if (c.saved) preferencesSaved();
        // Spelt with a small m here and with a capital one in other tests: the value is found
        // under both, as registry names ignore case.
        if (c.number >= 0) setExtras("Allgemein-Größe_merken", c.number);
        writeFenster(5, 6, 700, 500);
        // Asked directly as well as through the close below, so both ways of reading the setting
        // have to agree.
        EXPECT_EQ(KeepShellGeometry(), c.keeps);
        MYSHELLWINDOW shell;
        // Larger than the minimum of 640 x 480, so a kept size is stored unchanged, and different
        // from 700 x 500 in both numbers, so a skipped one is noticed.
        shell.resize(900, 650);
        EXPECT_TRUE(ShellQueryClose(shell, services));
        EXPECT_EQ(fenster("Breite"), c.keeps ? 900 : 700);
        EXPECT_EQ(fenster("Hoehe"), c.keeps ? 650 : 500);
    }
}

// The confirmations and the font of the input fields are one setting each, as the geometry is:
// the program keeps to what the preferences page shows, the settings file's entry until the
// preferences were saved, the saved registry value after that.
TEST_F(Startup, TheConfirmationsAndTheFontAreReadAsThePreferencesShowThem) {
    struct Case {
        const char* what;
        const char* ini;       // nullptr: no settings file
        const char* editFont;  // "Allgemein-EditFont"; nullptr: absent
        int confirm;           // "Allgemein-Beenden_Bestätigen" and "…ACADEnde_Bestätigen"; -1: absent
        bool asks;
        // The choice EditFontChoice() has to answer; empty when neither the file nor the registry
        // holds one.
        const char* font;
    };
    // The second case puts a 1 into the registry without an EditFont value beside it. The
    // preferences then do not count as saved, and the file's 0 has to win.
    const Case cases[] = {
        {"a fresh installation whose file asks",
         "[Allgemein]\r\nBeenden_Bestätigen=1\r\nACADEnde_Bestätigen=1\r\n"
         "EditFont=2\r\n",
         nullptr, -1, true, "2"},
        {"a fresh installation whose file does not ask", "[Allgemein]\r\nBeenden_Bestätigen=0\r\n", nullptr, 1, false,
         ""},
        {"neither file nor preferences", nullptr, nullptr, -1, false, ""},
        {"saved preferences that ask over the file's no",
         "[Allgemein]\r\nBeenden_Bestätigen=0\r\n"
         "ACADEnde_Bestätigen=0\r\nEditFont=2\r\n",
         "3", 1, true, "3"},
        {"saved preferences that do not ask over the file's yes",
         "[Allgemein]\r\nBeenden_Bestätigen=1\r\n"
         "ACADEnde_Bestätigen=1\r\n",
         "1", 0, false, "1"},
    };
    const QString extras = kRoot + QStringLiteral("\\Extras");
    const QString dir = testing_env::scratchDir() + QStringLiteral("/DBK");
    const QString ini = dir + QStringLiteral("/Korvalin.INI");
    SetWorkDir(platform::fs::windowsPath(dir) + u'\\');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Class_HKCU reg;
        for (const char* value :
             {"Allgemein-EditFont", "Allgemein-Beenden_Bestätigen", "Allgemein-ACADEnde_Bestätigen"})
            reg.DeleteValue(extras, QString::fromUtf8(value));
        QFile::remove(ini);
        if (c.ini) ASSERT_TRUE(testing_env::writeFile(ini, QByteArray(c.ini)));
        // This value has two parts to play: that it exists marks the preferences as saved, and its
        // content is the font choice.
        if (c.editFont) reg.WriteString(extras, QStringLiteral("Allgemein-EditFont"), QString::fromUtf8(c.editFont));
        if (c.confirm >= 0) {
            setExtras("Allgemein-Beenden_Bestätigen", c.confirm);
            setExtras("Allgemein-ACADEnde_Bestätigen", c.confirm);
        }
        const IniFileSpec settings(kSettingsFileName);
        EXPECT_EQ(ConfirmProgramEnd(reg, settings), c.asks);
        EXPECT_EQ(ConfirmAcadEnd(reg, settings), c.asks);
        EXPECT_EQ(EditFontChoice(reg, settings), QString::fromUtf8(c.font));
        // "&Beenden" asks exactly then.
        MYSHELLWINDOW shell;
        platform::gui::ModalScript script;
        // No ends the close at its first question, so one box is the whole count and the globals
        // are not touched.
        if (c.asks) script.pushButton(platform::gui::IDNO);
        // The answer is the opposite of `asks`: a question is refused by the queued No, and
        // without a question the close goes through.
        EXPECT_EQ(ShellQueryClose(shell, services), !c.asks);
        EXPECT_EQ(script.requests(platform::gui::ModalKind::MessageBox).size(), c.asks ? 1u : 0u);
        // The start gives the input fields the font the page shows: "2" is Courier.
        INITGLOBALS();
        const auto font = GetGlobal(QStringLiteral("EDITFONT")).value<GlobalObjectPtr>();
        // Choices 2 and 3 give a font object, 1 and an empty choice give none. The std::string
        // makes this a comparison of texts; two char pointers would be compared by address.
        EXPECT_EQ(font != nullptr, c.font == std::string("2") || c.font == std::string("3"));
        if (c.font == std::string("2")) {
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(std::static_pointer_cast<Font>(font)->FaceName(), QStringLiteral("Courier"));
        }
        // Releases in each pass what INITGLOBALS() made in it, so the next case reads its own
        // settings file afresh.
        DESTROYGLOBALS();
    }
    SetWorkDir(QString());
}

TEST_F(Startup, ClosingTheShellAsksItsOwnerToQuit) {
    MYSHELLWINDOW* shell = RunStartup(nullptr, services);
    ASSERT_NE(shell, nullptr);
    // Drops the entries of the start, so that only those of the end are compared.
    calls.clear();
    shell->MENUCOMMAND(QStringLiteral("AUSIS"));
    QApplication::processEvents();
    // Set to 0 by ExplorerDouble when the end closes it.
    EXPECT_EQ(shell->NPROJEKTLADEN(), 0u);
    // The globals are released inside the close question; quit follows from the closed handler
    // that RunStartup() set.
    EXPECT_EQ(calls, (QStringList{"DESTROYGLOBALS: (kein Begrüßungsfenster)", "QUIT: (kein Begrüßungsfenster)"}));
    EXPECT_FALSE(shell->isVisible());
}

// A window inside the shell whose close says no while `refuse` is set (its save question's
// Cancel), and tells each close it is asked for.
class RefusingWindow : public QWidget {
public:
    // Holds the test's list by reference, so the list has to be alive whenever the window is asked
    // to close.
    RefusingWindow(QStringList& asked, QString name) : asked_(asked), name_(std::move(name)) {}
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        // Noted before the decision, so a refused close is in the list too.
        asked_ << name_;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }

private:
    QStringList& asked_;
    QString name_;
};

// The program's end closes the windows inside the shell first, each through its own close, the
// topmost first: one that stays open stops the end before anything of it happened (no question,
// no globals destroyed, no quit); once it closes, the end runs through.
TEST_F(Startup, TheEndClosesEveryWindowInsideTheShellAndStopsWhenOneStaysOpen) {
    MYSHELLWINDOW* shell = RunStartup(nullptr, services);
    ASSERT_NE(shell, nullptr);
    QStringList asked;
    // A QPointer turns null when its window is deleted, which lets the test ask below whether the
    // window still exists.
    QPointer<RefusingWindow> first(new RefusingWindow(asked, QStringLiteral("erstes")));
    QPointer<RefusingWindow> second(new RefusingWindow(asked, QStringLiteral("zweites")));
    shell->AddChild(first)->show();
    shell->AddChild(second)->show();
    // The window shown last lies on top and is asked first, so its refusal ends the round before
    // the other one is asked.
    second->refuse = true;
    calls.clear();
    shell->MENUCOMMAND(QStringLiteral("AUSIS"));
    QApplication::processEvents();
    EXPECT_EQ(asked, QStringList{QStringLiteral("zweites")});
    EXPECT_TRUE(calls.isEmpty()) << qPrintable(calls.join(u'|'));
    EXPECT_TRUE(shell->isVisible());
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());

    asked.clear();
    second->refuse = false;
    shell->MENUCOMMAND(QStringLiteral("AUSIS"));
    QApplication::processEvents();
    // The second attempt begins again from the top, so the window that refused before is asked
    // once more.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("zweites"), QStringLiteral("erstes")}));
    EXPECT_EQ(calls, (QStringList{"DESTROYGLOBALS: (kein Begrüßungsfenster)", "QUIT: (kein Begrüßungsfenster)"}));
    EXPECT_FALSE(shell->isVisible());
}

// A settings hive that cannot be read: the start says so once, in German, keeps the damaged file
// under a dated name beside it, and goes on with a fresh hive that keeps what is written.
TEST_F(Startup, ADamagedSettingsHiveIsSetAsideWithOneBoxAndAFreshHiveKeepsTheSettings) {
    namespace reg = platform::registry;
    const QString hive = reg::hiveFilePath(reg::Root::CurrentUser);
    // Nothing may have been written to the hive yet, in which case its directory does not exist.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(hive).absolutePath()));
    {
        QFile f(hive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kein Registrierungstext\n");
    }
    // Makes sure that the text above really counts as damage; otherwise the test would go on with
    // a sound hive.
    ASSERT_FALSE(reg::hiveStatus(reg::Root::CurrentUser).ok());
    {
        platform::gui::ModalScript script;
        ASSERT_NE(RunStartup(nullptr, services), nullptr);
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Korvalin Marovelion 5"));
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich kann Ihre Einstellungen nicht lesen!\r\n")))
            << qPrintable(boxes[0].text);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("beiseitegelegt"))) << qPrintable(boxes[0].text);
    }
    EXPECT_TRUE(reg::hiveStatus(reg::Root::CurrentUser).ok());
    // The star covers the part of the name that changes with the time of the run.
    const QStringList aside = QDir(QFileInfo(hive).absolutePath())
                                  .entryList({QStringLiteral("HKEY_CURRENT_USER-beschädigt-*.reg")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << qPrintable(aside.join(u' '));
    QFile kept(QFileInfo(hive).absolutePath() + u'/' + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kein Registrierungstext\n"));
    setExtras("Allgemein-Größe_Merken", 1);
    // A second object reads the value back, so it has to come from the fresh hive and not from the
    // object that wrote it.
    Class_HKCU check;
    EXPECT_EQ(check.GetInt(kRoot + QStringLiteral("\\Extras"), QStringLiteral("Allgemein-Größe_Merken")), 1);
    // The second start makes its own shell, so the first one is deleted before it.
    delete MYSHELLWINDOW::instance();
    // The next start finds the hive in order: no box.
    platform::gui::ModalScript script;
    ASSERT_NE(RunStartup(nullptr, services), nullptr);
    EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
}

namespace {

// A file that cannot be opened gives an empty array, so a comparison with expected content fails
// instead of passing unnoticed.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// A damaged counter table and a settings file of junk are told at start, each in a box that
// names the file and the reason; both files stay as they were, the start goes on (with the
// default settings), and the counter table's failure is in the log.
TEST_F(Startup, ADamagedCounterTableAndASettingsFileOfJunkAreToldAndKept) {
    const QString dir = testing_env::scratchDir() + QStringLiteral("/DBK");
    const QString windowsDir = platform::fs::windowsPath(dir) + u'\\';
    SetWorkDir(windowsDir);
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    const QByteArray cutCounter("\x03\x7c\x01\x01\x02\x00\x00\x00\x61\x00", 10);
    const struct {
        const char* what;
        QByteArray ini;
        // The content for AUTOINC.DBF. Empty means that no file is written, and INITGLOBALS() is
        // then expected to end up with an open counter table all the same.
        QByteArray counter;
        // The beginning of each expected box, in the order of showing; a reason that follows it is
        // left out of the comparison.
        std::vector<QString> boxesStartWith;
    } cases[] = {
        {"binary settings, cut counter table",
         QByteArray("MZ\x90\x00\x03\x00\x00\x00[System]", 16),
         cutCounter,
         {QStringLiteral("Die Einstellungsdatei \"") + windowsDir +
              QStringLiteral("Korvalin.INI\" kann nicht gelesen werden: Die Datei enthält Binärdaten."),
          QStringLiteral("Die Zählertabelle \"") + windowsDir +
              QStringLiteral("AUTOINC.DBF\" kann nicht geöffnet werden:\r\n")}},
        {"settings without a section",
         QByteArray("Logging=1\r\nirgendwas\r\n"),
         {},
         {QStringLiteral("Die Einstellungsdatei \"") + windowsDir +
          QStringLiteral("Korvalin.INI\" kann nicht gelesen werden: Die Datei enthält keinen Abschnitt mit "
                         "Einstellungen.")}},
        {"logging on, counter table no table",
         QByteArray("[System]\r\nLogging=1\r\n"),
         QByteArray(600, 'x'),
         {QStringLiteral("Die Zählertabelle \"") + windowsDir +
          QStringLiteral("AUTOINC.DBF\" kann nicht geöffnet werden:\r\n")}},
        {"sound settings and table", QByteArray("; Kommentar\r\n[System]\r\nLogging=0\r\n"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous pass left, so that each case meets only its own files.
        for (const QString& f : QDir(dir).entryList(QDir::Files)) ASSERT_TRUE(QFile::remove(dir + u'/' + f));
        ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/Korvalin.INI"), c.ini));
        if (!c.counter.isEmpty()) {
            ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/AUTOINC.DBF"), c.counter));
        }
        platform::gui::ModalScript script;
        // Called directly, because the fixture has replaced the step through which RunStartup()
        // would reach it.
        INITGLOBALS();
        // Taken while the globals are alive, like the log's name below; DESTROYGLOBALS() follows
        // before the checks.
        const bool counterOpen = DBZAEHLER && DBZAEHLER->Used();
        const QString log = dir + u'/' + gcComputerName + QStringLiteral(".LOG");
        showStartupNotices(nullptr, windowsDir);
        // Closes the log as well, so that its text can be read in full further down.
        DESTROYGLOBALS();
        EXPECT_EQ(counterOpen, c.counter.isEmpty());
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        // Has to stop the test when the counts differ, since the loop uses one index for both
        // lists.
        ASSERT_EQ(boxes.size(), c.boxesStartWith.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(boxes[i].text.startsWith(c.boxesStartWith[i])) << boxes[i].text.toStdString();
            EXPECT_EQ(boxes[i].caption, QStringLiteral("Korvalin Marovelion 5"));
        }
        EXPECT_EQ(fileBytes(dir + QStringLiteral("/Korvalin.INI")), c.ini);
        if (!c.counter.isEmpty()) {
            EXPECT_EQ(fileBytes(dir + QStringLiteral("/AUTOINC.DBF")), c.counter);
            // Of the cases with a counter table only the third switches logging on; the first has
            // the section but no Logging entry, so no log line is asked of it.
            if (c.ini.contains("Logging=1") && c.ini.contains("[System]")) {
                EXPECT_TRUE(QString::fromUtf8(fileBytes(log))
                                .contains(QStringLiteral("Zählertabelle AUTOINC nicht geöffnet: ")))
                    << fileBytes(log).toStdString();
            }
        }
    }
    // Set back to empty, so that later tests do not work in this directory by accident.
    SetWorkDir(QString());
}
