#include "app/core/application/application.h"

#include "app/core/application/designation_server.h"
#include "app/core/application/foreground_lock.h"
#include "app/core/application/lookup_tables.h"
#include "app/core/application/server_registration.h"
#include "app/core/application/startup.h"
#include "app/core/common/program_log.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "lib/application_members.h"
#include "lib/global_store.h"
#include "platform/com/component_object.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/std/ini_file_object.h"
#include "platform/sys/computer_name.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

namespace marovelion {

using platform::Result;
using platform::com::CallContext;
using platform::com::CallError;
using platform::com::Variant;

namespace {

MRV2000* gApplication = nullptr;

}  // namespace

MRV2000::MRV2000(QStringList arguments, QString programPath)
    : arguments_(arguments.isEmpty() ? QCoreApplication::arguments() : std::move(arguments)) {
    // The process's application object, asked for by the class object's clients.
    gApplication = this;
    fullName_ = programPath.isEmpty() ? platform::fs::windowsPath(QCoreApplication::applicationFilePath()).left(255)
                                      : programPath.left(255);
    addStandardMembers();
    addRequestMembers();

    REGISTERCOMPONENT();
    PROCESSCOMMANDLINE();

    server_ = std::make_unique<platform::com::LocalServer>(arguments_);
    component_ = std::make_unique<platform::com::ComponentObject>(server_.get());
    if (platform::Status s = server_->registerClass(QLatin1String(kMrvProgId), this); !s)
        LOGGING(QStringLiteral("ActiveX-Server nicht angemeldet: ") + s.message());
    if (server_->interactive()) server_->lock();
    // Started for automation, the program ends with its last client as a client's QUIT ends it
    // (no exit question, the lock time-out restored, the designation server told), its windows
    // closed through their own close first.
    server_->setQuitOnLastRelease(false);
    connect(server_.get(), &platform::com::LocalServer::lastClientReleased, this,
            [this] { QTimer::singleShot(0, this, [this] { quitAfterWindowsClosed(); }); });
    balanceOpen_ = false;
}

MRV2000::~MRV2000() {
    if (server_) server_->shutdown();
    if (shell_) delete shell_.data();
    if (gApplication == this) gApplication = nullptr;
}

MRV2000* MRV2000::instance() { return gApplication; }

bool BalanceViewerOpen() { return gApplication && gApplication->balanceWindowOpen(); }

QString MRV2000::fullNameDirectory() const { return fullName_.left(fullName_.lastIndexOf(u'\\') + 1); }

bool MRV2000::REGISTERCOMPONENT() {
    const bool registered = registerAutomationServer(serverEntries(fullName_));
    // The subsystems' controls are registered for whoever starts the program, as its server is.
    for (auto it = componentRegistrations().cbegin(); it != componentRegistrations().cend(); ++it)
        if (it->add)
            if (platform::Status s = it->add(); !s)
                LOGGING(QStringLiteral("%1 nicht registriert: %2").arg(it.key(), s.message()));
    return registered;
}

bool MRV2000::UNREGISTERCOMPONENT() {
    const bool removed = unregisterAutomationServer(serverEntries(fullName_));
    // Unregistering goes on with the other components; what stays is found again and replaced
    // at the next registration.
    for (auto it = componentRegistrations().cbegin(); it != componentRegistrations().cend(); ++it)
        if (it->remove)
            if (platform::Status s = it->remove(); !s)
                LOGGING(QStringLiteral("%1 nicht aus der Registrierung entfernt: %2").arg(it.key(), s.message()));
    return removed;
}

void MRV2000::PROCESSCOMMANDLINE() {
    if (!runRegistrationSwitches(
            arguments_, [this] { return REGISTERCOMPONENT(); }, [this] { return UNREGISTERCOMPONENT(); }))
        return;
    registrationExit_ = true;
    QCoreApplication::quit();
}

QString MRV2000::defaultFilePath() { return defaultFilePathOf(defaultFilePath_, fullNameDirectory()); }

QString MRV2000::setDefaultFilePath(const Variant& value) { return putDefaultFilePath(defaultFilePath_, value); }

bool MRV2000::interactive() const { return server_ && server_->interactive(); }

MYSHELLWINDOW* MRV2000::applicationWindow() const { return shell_.data(); }

void MRV2000::setApplicationWindow(MYSHELLWINDOW* shell) { shell_ = shell; }

bool MRV2000::setVisible(const Variant& value) {
    if (!value.isLogical()) return visible_;
    if (value.logical()) {
        if (shell_) {
            shell_->show();
            if (server_) server_->setInteractive(true);
            visible_ = true;
        } else {
            visible_ = false;
        }
    } else {
        if (shell_) {
            shell_->hide();
            if (server_) server_->setInteractive(false);
        }
        visible_ = false;
    }
    return visible_;
}

void MRV2000::START() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setQuitOnLastWindowClosed(false);  // a call's message box must not end the server
    if (const std::optional<qint32> saved = takeForegroundLock()) {
        savedForegroundLockTimeout_ = *saved;
        foregroundLockSaved_ = true;
    }
    // Started by the automation runtime or from a desktop menu, the process inherits another
    // directory; the program finds its bare-named files (log, settings, tables) in its data
    // directory, which is current before the first of them is touched.
    if (Result<QString> dir = platform::fs::nativePath(fullNameDirectory())) QDir::setCurrent(dir.value());

    shell_ = marovelion::RunStartup(this, marovelion::DefaultStartupServices(defaultFilePath(), [this] { QUIT(); }));
    if (shell_ && !quitting_) QCoreApplication::exec();
    // The shell's close question released the values; a loop ended otherwise (QUIT by a
    // client, the last client gone) did not, and the log must still get its closing lines.
    if (OINI || goLog)
        DESTROYGLOBALS();
    else
        AxitGlobal();
}

void MRV2000::QUIT() {
    if (quitting_) return;
    quitting_ = true;
    if (foregroundLockSaved_) restoreForegroundLock(savedForegroundLockTimeout_);
    // The designation server ends with us; none running: nothing to tell.
    QuitRunningDesignationServer();
    if (server_) server_->shutdown();
    // exit, not quit: quit would first ask every window to close, and the shell answers that
    // with its exit question.
    QCoreApplication::exit(0);
}

void MRV2000::quitAfterWindowsClosed() {
    // A client's end is the program's end as "Beenden" is: every window inside the shell closes
    // through its own close, so that unsaved edits get their save question, and a window the
    // user keeps open (its Cancel) keeps the program running.
    if (MYSHELLWINDOW* shell = applicationWindow(); shell && !shell->closeWindowsInside()) return;
    QUIT();
}

Result<Variant> MRV2000::invoke(CallContext& call) {
    Result<Variant> answer = AutomationObject::invoke(call);
    if (afterCall_) afterCall_();
    return answer;
}

Result<Variant> MRV2000::malformedCall(CallContext& call, CallError, const QString& message) {
    LOGGING(QStringLiteral("ActiveX-Anfrage fehlerhaft: ") + call.member() + QStringLiteral(" (") + message + u')');
    if (afterCall_) afterCall_();
    return Variant();
}

void MRV2000::addStandardMembers() {
    using R = Result<Variant>;
    auto self = [this](CallContext&) -> R { return Variant(static_cast<AutomationObject*>(this)); };
    addApplicationMembers(
        *this, {QLatin1String(kMrvServerName), [this] { return fullName_; }, [this] { return fullNameDirectory(); },
                [this] { return interactive(); },
                [this](bool on) {
                    if (server_) server_->setInteractive(on);
                },
                [this] { return visible_; }, [this](const Variant& v) { return setVisible(v); }, &defaultFilePath_});
    addProperty(QStringLiteral("APPLICATIONWINDOW"),
                [this](CallContext&) -> R { return shell_ ? Variant(shell_->Automation()) : Variant(); });
    addProperty(QStringLiteral("COMCOMPONENT"), [this](CallContext&) -> R { return Variant(component_.get()); });
    addMethod(
        QStringLiteral("PROCESSCOMMANDLINE"),
        [this](CallContext&) -> R {
            PROCESSCOMMANDLINE();
            return Variant();
        },
        0, 0);
    addMethod(
        QStringLiteral("QUIT"),
        [this](CallContext&) -> R {
            quitAfterWindowsClosed();
            return Variant();
        },
        0, 0);
    addMethod(
        QStringLiteral("REGISTERCOMPONENT"), [this](CallContext&) -> R { return Variant(REGISTERCOMPONENT()); }, 0, 0);
    addProperty(QStringLiteral("REGISTRATIONEXIT"), [this](CallContext&) -> R { return Variant(registrationExit_); });
    addMethod(
        QStringLiteral("UNREGISTERCOMPONENT"),
        [this](CallContext&) -> R {
            UNREGISTERCOMPONENT();
            return Variant();
        },
        0, 0);
    addProperty(QStringLiteral("WORKINGDIRECTORY"), [this](CallContext&) -> R { return Variant(workingDirectory()); });
    // START runs once, from the program entry; a client gets the object without a second loop.
    addMethod(QStringLiteral("START"), self, 0, 0);
    addProperty(
        QStringLiteral("LFLBILOPEN"), [this](CallContext&) -> R { return Variant(balanceOpen_); },
        [this](CallContext& c) -> R {
            if (c.arg(0).isLogical()) balanceOpen_ = c.arg(0).logical();
            return Variant(balanceOpen_);
        });
}

}  // namespace marovelion
