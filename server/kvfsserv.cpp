#include "server/kvfsserv.h"

#include "lib/application_members.h"

#include "app/catalogue/db_code_update.h"
#include "app/catalogue/db_obj_verw.h"
#include "app/core/cad/acad_ole_error.h"
#include "app/core/help/program_help.h"
#include "app/core/startup/globals.h"
#include "platform/com/component_object.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/std/ini_file_object.h"
#include "platform/std/log_file.h"
#include "platform/sys/computer_name.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"
#include "server/designation_popup.h"
#include "server/server_registration.h"
#include "server/wdlg_symbol_library.h"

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

KVFSSERV* gApplication = nullptr;

}  // namespace

KVFSSERV::KVFSSERV(QStringList arguments, QString programPath)
    : arguments_(arguments.isEmpty() ? QCoreApplication::arguments() : std::move(arguments)) {
    // __SETAPPOBJECT: the class object's clients all reach this one object.
    gApplication = this;
    fullName_ =
        programPath.isEmpty() ? platform::fs::windowsPath(QCoreApplication::applicationFilePath()) : programPath;
    workingDirectory_ = platform::fs::windowsPath(QDir::currentPath());
    addStandardMembers();
    addLookupMembers();
    addCodeMembers();

    REGISTERCOMPONENT();
    if (!PROCESSCOMMANDLINE()) return;
    // A second start serves nothing: it ends before its start-up writes into the running
    // server's request log or shows a box of its own.
    if (platform::com::bindRunning(QLatin1String(kKvfsProgId))) {
        anotherInstance_ = true;
        return;
    }
    server_ = std::make_unique<platform::com::LocalServer>(arguments_);
    component_ = std::make_unique<platform::com::ComponentObject>(server_.get());
    if (server_->interactive()) server_->lock();
    POSTINIT();
}

KVFSSERV::~KVFSSERV() {
    closeWindows();
    if (server_) server_->shutdown();
    if (popupObject_) delete popupObject_.data();
    if (gApplication == this) gApplication = nullptr;
}

KVFSSERV* KVFSSERV::GETAPPOBJECT() { return gApplication; }

bool KVFSSERV::resume() {
    if (!server_) return false;
    const QString progId = QLatin1String(kKvfsProgId);
    if (platform::Status s = server_->registerClass(progId, this); !s) {
        LOGGING(QStringLiteral("ActiveX-Server nicht angemeldet: ") + s.message());
        return false;
    }
    if (!server_->ownsName(progId)) {
        // Another instance serves every client; this one must not wait in the queue for the
        // name and take over later with tables of its own.
        anotherInstance_ = true;
        LOGGING(QStringLiteral("ActiveX-Server läuft bereits, diese Instanz wird beendet"));
        server_->shutdown();
        return false;
    }
    return true;
}

bool KVFSSERV::interactive() const { return server_ && server_->interactive(); }

QString KVFSSERV::fullNameDirectory() const { return fullName_.left(fullName_.lastIndexOf(u'\\') + 1); }

bool KVFSSERV::REGISTERCOMPONENT() { return registerAutomationServer(kvfsEntries(fullName_)); }

bool KVFSSERV::UNREGISTERCOMPONENT() { return unregisterAutomationServer(kvfsEntries(fullName_)); }

bool KVFSSERV::PROCESSCOMMANDLINE() {
    if (!runRegistrationSwitches(
            arguments_, [this] { return REGISTERCOMPONENT(); }, [this] { return UNREGISTERCOMPONENT(); }))
        return true;
    registrationExit_ = true;
    QCoreApplication::quit();
    return false;
}

void KVFSSERV::POSTINIT() {
    const QString upper = fullName_.toUpper();
    workDir_ = upper.left(upper.lastIndexOf(u'\\') + 1);
    // The help lies in SYS beside the program's directory, as Marovelion finds it; F1 opens it
    // from every window of the server, the symbol library at its own page.
    gcSYSPath = SiblingDirectory(workDir_, QStringLiteral("SYS"));
    RegisterHelpTopic(QStringLiteral("wdlgDWGChoice"), {QString(), QStringLiteral("symbolbibliothek.htm")});
    RegisterHelpTopic(QStringLiteral("wdlgNewSymbol"), {QString(), QStringLiteral("symbolbibliothek.htm")});
    InstallHelpKey();
    // Bare names (the settings file, the profile list) resolve against the work directory,
    // as the table engine's default directory made them do.
    (void)platform::fs::setCurrentDirectory(fileDir());
    computerName_ = ::ComputerName();
    loggingOn_ = IniFileSpec(fileDir() + QStringLiteral("korvalin.ini"))
                     .GetString(QStringLiteral("System"), QStringLiteral("DBLogging"))
                     .trimmed() == u"1";
    if (loggingOn_) log_ = std::make_unique<MV_LogFile>(fileDir() + computerName_ + QStringLiteral("-DB.LOG"), true);
    LOGGING(QStringLiteral("Starte Protokoll..."));
    platform::xbase::Table::setHideDeleted(true);
    OPENSERVER();
    if (table_) {
        LOGGING(QStringLiteral("DBOBJVERW initialisiert!"));
        LOGGING(QStringLiteral("KVFSSERV initialisiert!"));
        popupVisible_ = false;
    } else {
        LOGGING(QStringLiteral("_oServer couldn't be initialized!"));
    }
    // The handler the symbol library's error handler passes everything else on to.
    keepStandardErrorHandler(currentErrorHandler());
}

void KVFSSERV::LOGGING(const QString& text) {
    if (log_ && log_->IsOpen()) log_->WriteDateTime(computerName_ + u'\t' + text);
}

bool KVFSSERV::logOpen() const { return log_ && log_->IsOpen(); }

void KVFSSERV::CLOSELOG() {
    if (log_) log_->Close();
    log_.reset();
}

void KVFSSERV::QUIT() {
    // After the answer of this call has left.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

void KVFSSERV::closeWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* library = qobject_cast<wdlgDWGChoice*>(w)) {
            library->PBAbbruch();
            delete library;
        }
}

bool KVFSSERV::setVisible(const Variant& value) {
    if (!value.isLogical()) return visible_;
    if (value.logical()) {
        // There is no application window to show.
        visible_ = false;
    } else {
        visible_ = false;
        if (server_) server_->setInteractive(false);
    }
    return visible_;
}

Result<Variant> KVFSSERV::invoke(CallContext& call) {
    Result<Variant> answer = AutomationObject::invoke(call);
    if (afterCall_) afterCall_();
    return answer;
}

Result<Variant> KVFSSERV::malformedCall(CallContext& call, CallError error, const QString& message) {
    LOGGING(QStringLiteral("ActiveX-Anfrage fehlerhaft: ") + call.member() + QStringLiteral(" (") + message + u')');
    Result<Variant> answer = AutomationObject::malformedCall(call, error, message);
    if (afterCall_) afterCall_();
    return answer;
}

void KVFSSERV::addStandardMembers() {
    using R = Result<Variant>;
    auto self = [this](CallContext&) -> R { return Variant(static_cast<AutomationObject*>(this)); };
    addProperty(QStringLiteral("COMCOMPONENT"),
                [this](CallContext&) -> R { return component_ ? Variant(component_.get()) : Variant(); });
    addProperty(QStringLiteral("APPLICATIONWINDOW"), [](CallContext&) -> R { return Variant(); });
    addProperty(QStringLiteral("REGISTRATIONEXIT"), [this](CallContext&) -> R { return Variant(registrationExit_); });
    // The object exists once; a client asking for INIT gets it as it is.
    addMethod(QStringLiteral("INIT"), self, 0, 0);
    addMethod(
        QStringLiteral("QUIT"),
        [this, self](CallContext& c) -> R {
            QUIT();
            return self(c);
        },
        0, 0);
    addMethod(
        QStringLiteral("REGISTERCOMPONENT"),
        [this, self](CallContext& c) -> R {
            REGISTERCOMPONENT();
            return self(c);
        },
        0, 0);
    addMethod(
        QStringLiteral("UNREGISTERCOMPONENT"),
        [this, self](CallContext& c) -> R {
            UNREGISTERCOMPONENT();
            return self(c);
        },
        0, 0);
    // From a client, only the switches' check: a switch found would end the server under
    // every other client, so the answer tells and nothing is carried out.
    addMethod(
        QStringLiteral("PROCESSCOMMANDLINE"), [this](CallContext&) -> R { return Variant(!registrationExit_); }, 0, 0);
    addApplicationMembers(
        *this, {QLatin1String(kKvfsServerName), [this] { return fullName_; }, [this] { return fullNameDirectory(); },
                [this] { return interactive(); },
                [this](bool on) {
                    if (server_) server_->setInteractive(on);
                },
                [this] { return visible_; }, [this](const Variant& v) { return setVisible(v); }, &defaultFilePath_});
    addProperty(QStringLiteral("WORKINGDIRECTORY"), [this](CallContext&) -> R { return Variant(workingDirectory_); });
    addMethod(
        QStringLiteral("CLOSELOG"),
        [this, self](CallContext& c) -> R {
            CLOSELOG();
            return self(c);
        },
        0, 0);
    addProperty(QStringLiteral("WORKDIR"), [this](CallContext&) -> R { return Variant(workDir_); });
    addMethod(
        QStringLiteral("POSTINIT"),
        [this, self](CallContext& c) -> R {
            // Again from a client: the log is reopened and the table with it.
            CLOSELOG();
            POSTINIT();
            return self(c);
        },
        0, 0);
    addMethod(
        QStringLiteral("LOGGING"),
        [this, self](CallContext& c) -> R {
            if (!c.arg(0).isText() && !c.arg(0).isMissing()) return c.argumentTypeError(0, QStringLiteral("Text"));
            LOGGING(c.arg(0).text());
            return self(c);
        },
        1, 1);
}

}  // namespace marovelion
