/*
 * Brings the program from its process settings to a visible shell and takes it down again when the
 * shell closes. DefaultStartupServices() binds the steps to the real functions, and RunStartup()
 * calls them in a fixed order behind the welcome window. The shell's close handler keeps its own
 * copy of the services, so that ShellQueryClose() can release the globals later. Start and end
 * share the registry key of the window geometry: the close writes X, Y, Breite and Hoehe, and the
 * next start reads them and fits them to the screen.
 */
#include "app/core/application/startup.h"

#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_link.h"
#include "app/core/cad/acad_ole_error.h"
#include "app/core/common/language_texts.h"
#include "app/core/common/menu_path_functions.h"
#include "app/core/common/program_icons.h"
#include "app/core/common/program_log.h"
#include "app/core/online/service_pack.h"
#include "app/core/shell/commands/shell_commands.h"
#include "app/core/shell/shell_geometry.h"
#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_projects.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/data_dictionary.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/reorganisation.h"
#include "app/core/startup/settings_hive.h"
#include "app/core/startup/startup_notices.h"
#include "app/core/windows/welcome_window.h"
#include "lib/class_registry.h"
#include "lib/global_store.h"
#include "platform/fs/current_dir.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/status_bar.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_notes.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

#include <utility>

namespace marovelion {

namespace {

const QString kCaption = QStringLiteral("Korvalin Marovelion 5 Manager");
// Built at each call, so the key does not depend on kRegistryRoot being initialised before this
// unit's statics.
QString extrasKey() { return kRegistryRoot + QStringLiteral("\\Extras"); }
QString fensterKey() { return kRegistryRoot + QStringLiteral("\\Fenster"); }

// A status-bar item: its width is the one it asks for, but a narrow shell may squeeze it.
class StatusItem : public QLabel {
public:
    StatusItem(const QString& text, int width, QWidget* parent) : QLabel(text, parent), width_(width) {}
    QSize sizeHint() const override { return {width_, QLabel::sizeHint().height()}; }
    // A minimum width of 0 lets the layout go below the width of the text, which QLabel's own hint
    // would not allow.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int width_;
};

void addStatusItem(platform::gui::StatusBar* bar, const QString& name, int width, const QString& text) {
    auto* label = new StatusItem(text, width, bar);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    bar->addPermanentWidget(label);
}

// The CAD link reads the program's settings and directories.
void configureAcadLink() {
    // Each setting is filled only while it is empty, so a value set earlier wins.
    AcadSettings& s = acadLink().settings();
    if (!s.ini)
        s.ini = [](const QString& section, const QString& key) {
            // OINI is looked up at each call and not captured, so the link sees the settings
            // object of that moment; without one a key reads as an empty string.
            return OINI ? OINI->GetString(section, key) : QString();
        };
    if (s.workingDirectory.isEmpty()) s.workingDirectory = WorkDir();
    if (s.sysPath.isEmpty()) s.sysPath = gcSYSPath;
}

}  // namespace

StartupServices DefaultStartupServices(const QString& defaultFilePath, std::function<void()> quit) {
    StartupServices s;
    s.initGlobals = [] { INITGLOBALS(); };
    // The path is captured by value, since the step runs after this function has returned.
    s.initRegistry = [defaultFilePath] { INITREGISTRY(defaultFilePath); };
    // A table rebuild cut off at the last run is settled before any step opens a table.
    s.chkReorg = [] {
        FinishTableSwaps(WorkDir());
        CHKREORG();
    };
    // The steps are copied now, so one entered after this call is not seen by the returned
    // services. An unset step becomes an empty lambda, because RunStartup() calls it without a
    // test and an empty std::function would throw.
    const SubsystemStartupSteps& steps = registeredStartupSteps();
    s.chkDbFestsetz = steps.chkDbFestsetz ? steps.chkDbFestsetz : [] {};
    s.chkUpdateObjektDbs = steps.chkUpdateObjektDbs ? steps.chkUpdateObjektDbs : [] {};
    s.chkFlBilIndex = steps.chkFlBilIndex ? steps.chkFlBilIndex : [] {};
    s.acadStart = [] {
        configureAcadLink();
        acadLink().ACADSTART();
    };
    s.chkProjektDb = steps.chkProjektDb ? steps.chkProjektDb : [] { return true; };
    s.chkForUpdate = [] { CHKFORUPDATE(); };
    s.destroyGlobals = [] { DESTROYGLOBALS(); };
    s.quit = std::move(quit);
    return s;
}

// Needs all steps set except quit and chkForUpdate, which are tested before they are called. The
// welcome window is ended on both ways out, the shell only when the project table check fails.
MYSHELLWINDOW* RunStartup(QObject* application, const StartupServices& services) {
    // Run-time settings of the whole process.
    platform::xbase::Table::setHideDeleted(true);
    platform::xbase::setReadOnlyWhenDenied(true);
    CHKSETTINGSHIVE();

    Class_HKCU reg;
    LoadLanguageLibrary(reg.GetString(extrasKey(), QStringLiteral("Language")).toUpper());

    // The shell's own commands are in its menu and automation object from its making on.
    RegisterShellCommands();
    auto* shell = new MYSHELLWINDOW(application);
    shell->setWindowTitle(kCaption);
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(shell->ShellStatusBar()));
    // Kept before OLEERROR is installed further down, so that the handler remembered is the one
    // from before it.
    keepStandardErrorHandler(currentErrorHandler());

    auto* welcome = new wdtaWelcome(application, GETVER());
    welcome->TXTACTION(GETRESSTRING(QStringLiteral("Ich lade die Systembibliotheken..."), 5009));
    welcome->TXTACTION(GETRESSTRING(QStringLiteral("Loading..."), 61001));
    welcome->show();
    // The steps below block the event loop, so the window is painted at once and the pending
    // events are delivered by hand.
    welcome->repaint();
    QCoreApplication::processEvents();

    welcome->TXTACTION(QStringLiteral("Ich prüfe Datenkonsistenz..."));
    services.initGlobals();
    services.initRegistry();
    services.chkReorg();
    services.chkDbFestsetz();
    services.chkUpdateObjektDbs();
    services.chkFlBilIndex();
    showStartupNotices(welcome, WorkDir());
    welcome->TXTACTION(GETRESSTRING(QStringLiteral("Ich lade "), 5001) + AcadLink::GETACADVERSION());
    services.acadStart();
    LOGGING(QStringLiteral("Start..."));
    LOGGING(QStringLiteral("Arbeitsverzeichnis: ") + WorkDir() + QStringLiteral(" Aktuelles Verzeichnis: ") +
            platform::fs::currentDirectory());
    // Installed after the CAD start, so errors raised in that step still go to the earlier
    // handler.
    installErrorHandler(OLEERROR);
    welcome->TXTACTION(GETRESSTRING(QStringLiteral("Ich prüfe die Umgebung..."), 5003));

    const int storedWidth = reg.GetInt(fensterKey(), QStringLiteral("Breite"));
    const int storedHeight = reg.GetInt(fensterKey(), QStringLiteral("Hoehe"));
    const QPoint storedPos(reg.GetInt(fensterKey(), QStringLiteral("X")),
                           reg.GetInt(fensterKey(), QStringLiteral("Y")));
    // The lower limits apply to copies: the stored width and height stay as read, because values
    // of 0 or less in both mark the first start below. A stored 300 x 200 at -40, 30 becomes 640 x
    // 480 at 0, 30.
    int width = std::max(storedWidth, 640);
    int height = std::max(storedHeight, 480);
    int x = std::max(storedPos.x(), 0);
    int y = std::max(storedPos.y(), 0);
    // The screen the window was on when it closed, else the first one.
    const QScreen* screen = QGuiApplication::screenAt(storedPos);
    // screenAt() gives null when the point lies on no screen, for example after a monitor was
    // removed. Without any screen the limited numbers are used as they are.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // The first start keeps no size yet: one taken from the screen. A size kept from a larger
        // screen is shrunk to this one.
        const QRect geometry = storedWidth <= 0 && storedHeight <= 0
                                   ? ShellDefaultGeometry(available)
                                   : ShellStoredGeometry(QRect(QPoint(x, y), QSize(width, height)), available);
        x = geometry.x();
        y = geometry.y();
        width = geometry.width();
        height = geometry.height();
    }
    shell->setWindowIcon(AAAAPPICO());

    platform::gui::StatusBar* bar = shell->ShellStatusBar();
    // Asks for no width of its own but gets stretch 1, so it takes the room the other items leave.
    auto* permanent = new StatusItem(GETRESSTRING(kCaption, 61002), 0, bar);
    permanent->setObjectName(QStringLiteral("PERMANENT"));
    bar->insertWidget(1, permanent, 1);
    addStatusItem(bar, QStringLiteral("MAPVERSION"), 380, QStringLiteral("CAD: ") + AcadLink::GETACADVERSION());
    addStatusItem(bar, QStringLiteral("KVVERSION"), 125, GETVERSION());

    // Placed and sized while still hidden, so the window does not jump when it is shown.
    shell->move(x, y);
    shell->resize(width, height);
    shell->setWindowTitle(kCaption);

    ShellMenuOptions options;
    // The comparison is exact; an unset variable reads as an empty string and leaves the option
    // off.
    options.festsetzungen = qEnvironmentVariable("Korvalin") == QLatin1String("KVNT14");
    options.recentProjects = ReadRecentProjects();
    options.textProjekt = GETRESSTRING(QStringLiteral("Projekt"), 5005);
    options.textOeffnen = GETRESSTRING(QStringLiteral("öffnen"), 5007);
    shell->SetMenuOptions(options);
    if (const int id = MENUGETID(shell->Menu(), QStringLiteral("AUTOCADANZEIGEN"))) shell->Menu().DisableItem(id);
    shell->setAKTIVESPROJEKT(QString());

    // The answer is acted on only after the notices were shown, so a reason noted by the check
    // reaches the user before the program ends.
    const bool registerPresent = services.chkProjektDb();
    showStartupNotices(welcome, WorkDir());
    if (!registerPresent) {
        // Without the project table nothing can run: end as cleanly as a normal exit does.
        platform::gui::ModalSeam::instance().beep(platform::gui::MB_ICONEXCLAMATION);
        // Logged before the globals are released, since that closes the log.
        LOGGING(QStringLiteral("Projektdatenbank PROJEKTE.DBF fehlt, Programmende"));
        welcome->Destroy();
        delete shell;
        services.destroyGlobals();
        if (services.quit) services.quit();
        return nullptr;
    }

    welcome->Destroy();
    // The services are captured by value: the shell may close long after the caller's reference
    // has gone.
    shell->setQueryClose([services](MYSHELLWINDOW& s) { return ShellQueryClose(s, services); });
    shell->setEndQuestion(ShellEndQuestion);
    if (services.quit) shell->setOnClosed(services.quit);
    shell->show();
    shell->DATEIPROJEKTEXPLORER();
    if (reg.GetString(extrasKey(), QStringLiteral("OnlineUpdate")) == QLatin1String("1") && services.chkForUpdate)
        services.chkForUpdate();
    return shell;
}

// The flag is tested first, then the setting, and both answer without a box. After the box only
// Yes lets the program end.
bool ShellEndQuestion(MYSHELLWINDOW& shell) {
    if (shell.BEENDENOHNEFRAGE()) return true;
    Class_HKCU reg;
    if (!ConfirmProgramEnd(reg, IniFileSpec(kSettingsFileName))) return true;
    return platform::gui::ModalSeam::instance().messageBox(
               &shell, QStringLiteral("Korvalin Marovelion 5"), QStringLiteral("Das Programm wird beendet!"),
               platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION | platform::gui::MB_DEFBUTTON1) ==
           platform::gui::IDYES;
}

// A refusal returns before anything is written or released. After that nothing here stops the end:
// failed writes and CAD errors are told in a box, and the answer is still TRUE.
bool ShellQueryClose(MYSHELLWINDOW& shell, const StartupServices& services) {
    if (!ShellEndQuestion(shell)) return false;
    Class_HKCU reg;
    const IniFileSpec settings(kSettingsFileName);

    if (KeepShellGeometry(reg, settings)) {
        // Position from the frame, size without it, as move() and resize() take them at the start.
        // The frame's size would make the window grow by its borders from run to run.
        const QRect frame = shell.frameGeometry();
        const std::pair<const char*, int> values[] = {{"X", std::max(frame.x(), 0)},
                                                      {"Y", std::max(frame.y(), 0)},
                                                      {"Breite", std::max(shell.width(), 640)},
                                                      {"Hoehe", std::max(shell.height(), 480)}};
        for (const auto& [name, number] : values) {
            if (reg.WriteInt(fensterKey(), QString::fromLatin1(name), number) == 0) continue;
            // The end goes on: the next start takes the window where it was last kept.
            platform::gui::ModalSeam::instance().messageBox(
                &shell, QStringLiteral("Korvalin Marovelion 5"),
                QStringLiteral("Die Fenstergröße und -position konnten nicht gespeichert werden.\r\n\r\n") +
                    reg.LastErrorText(),
                platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
            // One box is enough: the remaining values are not tried after the first failure.
            break;
        }
    }

    const QString acadQuestion =
        QStringLiteral("Soll ich auch ") + AcadLink::GETACADVERSION() + QStringLiteral(" beenden?");
    std::optional<ErrorRecord> failure;
    {
        // ENDERROR: the first error abandons the CAD steps and is handed to the recovery below.
        ScopedErrorHandler endError([](const ErrorRecord& record) { abandonOperation(record); });
        // The handler's scope ends before the warning below is shown, so that box runs under the
        // previous handler again.
        failure = guarded([&] {
            AcadLink& link = acadLink();
            // Leaves only the lambda; the globals are still released below.
            if (!link.CHKOLEOPEN()) return;
            bool endAcad = true;
            if (ConfirmAcadEnd(reg, settings))
                endAcad = platform::gui::ModalSeam::instance().messageBox(
                              &shell, QStringLiteral("Programmende"), acadQuestion,
                              platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION |
                                  platform::gui::MB_DEFBUTTON2) == platform::gui::IDYES;
            if (endAcad) {
                link.ACADUNLOADARX({QStringLiteral("ventholm"), QStringLiteral("imagefit")});
                link.ACADSHOW();
                // QUIT comes last, since the calls before it need the running session.
                link.ACADMETHOD(AcadOperation::QUIT, {});
            } else {
                // The CAD session outlives this program, so it is made visible; a hidden one would
                // leave the user no window to close it by.
                link.ACADSETPROPERTY(AcadProperty::VISIBLE, true);
            }
        });
    }
    if (failure)
        platform::gui::WarningBox(
            &shell, QStringLiteral("AutoCAD Map"),
            QStringLiteral("AutoCAD Map reagiert nicht auf Befehle!\r\n(") + failure->Description +
                QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet\r\n"
                               "und drücken Sie dann 'OK'"));
    // Released last, because the CAD steps above may still read settings through OINI.
    if (services.destroyGlobals) services.destroyGlobals();
    return true;
}

}  // namespace marovelion
