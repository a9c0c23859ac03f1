// Test support: the one CAD double of the tests, the CAD simulator (tools/acadsim).
//
// SimulatedAcad runs it as a separate process, installed into the test's own registry under a
// ProgID and a channel scope of this test process alone, so that tests run in parallel on one
// session bus. InProcessAcad serves the same object model in the test's own process, for a test
// that hands the CAD program to the code under test itself (a lookup, AcadLink::OACAD) and
// reads from the model what reached it.
#pragma once

#include "app/core/cad/acad_link.h"
#include "app/core/common/program_log.h"
#include "lib/class_registry.h"
#include "platform/com/automation_client.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"
#include "tools/acadsim/sim_answer_log.h"
#include "tools/acadsim/sim_application.h"
#include "tools/acadsim/sim_com_bridge.h"
#include "tools/acadsim/sim_profile_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <sys/types.h>
#include <csignal>

namespace marovelion::testing {

// The CALL lines of one member ("Document.SendCommand") among the answer log's lines; of one
// kind ("method", "get", "put") when a kind is given.
inline QList<QStringList> callsOf(const QList<QStringList>& lines, const QString& member, const QString& kind = {}) {
    QList<QStringList> out;
    for (const QStringList& l : lines)
        if (l.value(0) == QLatin1String("CALL") && l.value(1).compare(member, Qt::CaseInsensitive) == 0 &&
            (kind.isEmpty() || l.value(2) == kind))
            out << l;
    return out;
}

// The simulator's object model in this process: an application with one new drawing, a profile
// of its own in memory, no busy spell unless the test injects one (model().faults()).
class InProcessAcad {
public:
    explicit InProcessAcad(acadsim::SimConfig config = {})
        : app_(std::move(config), &profiles_, &log_, drawings(), [] { return 0.0; }), bridge_(&app_) {}

    // The application object, as the code under test binds it (a lookup answers client()).
    platform::com::AutomationObject* object() { return bridge_.applicationObject(); }
    platform::Result<platform::com::AutomationClient> client() {
        return platform::com::AutomationClient::fromRef(platform::com::ObjectRef(object()));
    }
    acadsim::SimApplication& model() { return app_; }

    // The command and LISP texts received (refused ones too), in order, since clearCommands().
    QStringList commands() const { return app_.receivedCommands().mid(seen_); }
    void clearCommands() { seen_ = app_.receivedCommands().size(); }
    // Commands containing `pattern` (any case) fail, as the CAD program refuses them.
    void refuseCommands(const QString& pattern) { app_.faults().refuseCommands(pattern); }
    // The support path of the profile in use (Preferences.Files.SupportPath).
    void setSupportPath(const QString& path) { app_.setProfileValue(QStringLiteral("ACAD"), path); }

    // The answer log's lines, each split into its fields.
    QList<QStringList> allLines() const {
        QList<QStringList> out;
        for (const QString& line : log_.lines()) {
            QStringList fields = line.split(QLatin1Char('\t'));
            for (QString& f : fields) f = acadsim::AnswerLog::unescape(f);
            out << fields;
        }
        return out;
    }
    // CALL lines of one member ("Document.Save"), of one kind when given (callsOf).
    QList<QStringList> calls(const QString& member, const QString& kind = {}) const {
        return callsOf(allLines(), member, kind);
    }

private:
    // Drawings are never written: a save answers as done.
    static acadsim::DrawingStorage drawings() {
        acadsim::DrawingStorage s;
        s.exists = [](const QString&) { return false; };
        s.write = [](const QString&) { return true; };
        return s;
    }

    acadsim::MemoryProfileStore profiles_;
    acadsim::AnswerLog log_;
    acadsim::SimApplication app_;
    acadsim::ComBridge bridge_;
    qsizetype seen_ = 0;
};

class SimulatedAcad : public ::testing::Test {
protected:
    void SetUp() override {
        // A scope of the case's own: a simulator an earlier case killed may still own its
        // names on the bus for a moment.
        static int cases = 0;
        scope_ = QStringLiteral("t%1x%2").arg(QCoreApplication::applicationPid()).arg(++cases);
        qputenv("KORVALIN_DDE_SCOPE", scope_.toLatin1());
        log_ = testing_env::scratchDir() + QStringLiteral("/answers.log");
        ini_[QStringLiteral("SYSTEM/ACADVERSION")] = scope_.toUpper();
        QDir().mkpath(testing_env::scratchDir() + QStringLiteral("/K/SYS"));
        link_.settings().ini = [this](const QString& section, const QString& key) {
            return ini_.value(section.toUpper() + QLatin1Char('/') + key.toUpper());
        };
        link_.settings().sysPath =
            platform::fs::windowsPath(testing_env::scratchDir() + QStringLiteral("/K/SYS")).toUpper() +
            QLatin1Char('\\');
        link_.settings().workingDirectory = QStringLiteral("Z:\\K\\DBK\\");
        clock_.setStep(1.0);  // every rule that waits ends on this clock
        link_.setClock(&clock_);
    }

    void TearDown() override {
        CloseProgramLog();
        link_.OACAD.release();
        QList<pid_t> killed;
        for (const QStringList& line : lines(QStringLiteral("START")))
            if (line.size() > 3 && line[3].toInt() > 0 && ::kill(pid_t(line[3].toInt()), SIGKILL) == 0)
                killed << pid_t(line[3].toInt());
        for (pid_t pid : killed)
            EXPECT_TRUE(testing_env::waitFor([pid] { return !testing_env::processRunning(pid); }))
                << "the simulator " << pid << " is still there";
    }

    // Switches the program log on in a directory of its own; logText() reads it.
    void openLog() {
        const QString dir = testing_env::scratchDir() + QStringLiteral("/log");
        QDir().mkpath(dir);
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok());
        gcComputerName = QStringLiteral("PC07");
        OpenProgramLog(true);
    }
    QString logText() const {
        QFile f(testing_env::scratchDir() + QStringLiteral("/log/PC07.LOG"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString progId() const { return QStringLiteral("AutoCAD.Application.") + scope_.toUpper(); }

    // Installs the simulator; `options` go onto its automation command line.
    void install(const QStringList& options = {}) {
        QStringList args{QStringLiteral("--install"), QStringLiteral("--progid"), progId(),
                         QStringLiteral("--answer-log"), log_};
        args << options;
        ASSERT_EQ(QProcess::execute(testing_env::programDir() + QStringLiteral("/acadsim"), args), 0);
    }

    // Starts the simulator as a user would and binds it (a running AutoCAD).
    void startRunning(const QStringList& options = {}) {
        QStringList args{QStringLiteral("--progid"), progId(), QStringLiteral("--answer-log"), log_};
        args << options;
        qint64 pid = 0;
        ASSERT_TRUE(
            QProcess::startDetached(testing_env::programDir() + QStringLiteral("/acadsim"), args, QString(), &pid));
        for (int i = 0; i < 500 && lines(QStringLiteral("START")).isEmpty(); ++i) QThread::msleep(10);
        ASSERT_FALSE(lines(QStringLiteral("START")).isEmpty());
    }

    // Attaches the link as the start does, without the checks.
    void attach(const QStringList& options = {}) {
        install(options);
        auto acad = platform::com::createInstance(progId(), 20000);
        ASSERT_TRUE(acad.ok()) << acad.message().toStdString();
        link_.OACAD = *acad;
        link_.gcAcadVersion = link_.ACADVAR(QStringLiteral("ACADVER")).text();
    }

    // A fault injected at run time through the simulator's control endpoint.
    void control(const QString& method, const QVariantList& args) {
        QDBusMessage msg = QDBusMessage::createMethodCall(QStringLiteral("de.korvalin.acadsim.control.") + scope_,
                                                          QStringLiteral("/control"),
                                                          QStringLiteral("de.korvalin.Acadsim.Control"), method);
        msg.setArguments(args);
        QDBusMessage reply = QDBusConnection::sessionBus().call(msg);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    QList<QStringList> allLines() const { return acadsim::AnswerLog::read(log_); }
    QList<QStringList> lines(const QString& event) const {
        QList<QStringList> out;
        for (const QStringList& l : allLines())
            if (l.value(0) == event) out << l;
        return out;
    }
    // CALL lines of one member ("Document.SendCommand").
    QList<QStringList> calls(const QString& member) const { return callsOf(allLines(), member); }
    QStringList commands() const {
        QStringList out;
        for (const QStringList& l : allLines())
            if (l.value(0) == QLatin1String("COMMAND"))
                out << l.value(1);
            else if (l.value(0) == QLatin1String("DDE"))
                out << l.value(2);
        return out;
    }

    QString scope_;
    QString log_;
    QMap<QString, QString> ini_;
    ScriptedClock clock_;
    AcadLink link_;
};

}  // namespace marovelion::testing
