// The automation layer between processes: a test server (com_test_server) driven by our
// client API, by gdbus and by python3-dbus; create by ProgID and the server's life.
#include "platform/com/malformed_calls.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/path_map.h"
#include "platform/registry/registry.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <memory>
#include <optional>

#include <unistd.h>

using platform::Result;
using namespace platform::com;
namespace reg = platform::registry;

namespace {

using testing_env::processAlive;
using testing_env::waitFor;

bool nameRegistered(const QString& name) { return testing_env::busNameOwned(name); }

// Each test runs against a server process of its own, addressed by names made in SetUp. Pids of
// the servers that the tests start go into started_, which TearDown uses to kill and await them.
class ComServerTest : public ::testing::Test {
protected:
    // Two tests call this again by hand inside a loop. That replaces all names but leaves started_
    // alone, so the server of the earlier round keeps running until TearDown ends it.
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "tests need a session bus (dbus-run-session)";
        // A ProgID of the case's own: a server an earlier case killed may still own its name
        // for a moment.
        static int cases = 0;
        // The pid keeps test processes apart that share a bus, the counter keeps cases within one
        // process apart. With pid 4711 the first case gets "KvComTest4711x1.Server" and the
        // versioned form "KvComTest4711x1.Server.1".
        const QString pid = QString::number(QCoreApplication::applicationPid());
        progId_ = QStringLiteral("KvComTest%1x%2.Server").arg(pid).arg(++cases);
        versioned_ = progId_ + QStringLiteral(".1");
        // The bus name is derived from the version-independent ProgID although the servers are
        // started with the versioned one. Both must lead to the same name, or the wait in
        // startByUser() would run out.
        busName_ = busNameForProgId(progId_).value();
        server_ = testing_env::programDir() + QStringLiteral("/com_test_server");
        // The CLSID serves both as a registry value and as a key name, so it is fixed here once,
        // in braces and upper case, for both uses.
        clsid_ = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    }

    void TearDown() override {
        // A pid of 0 stands in the list when a start failed. It must not reach kill(), which would
        // take 0 as our own process group and a negative number as a group or all processes.
        for (qint64 pid : started_)
            if (pid > 0 && processAlive(pid)) ::kill(pid, SIGKILL);
        // Waiting is a second pass, after all signals are sent, so the servers die side by side.
        // Entries that never became a process count as passed.
        for (qint64 pid : started_)
            EXPECT_TRUE(pid <= 0 || waitFor([&] { return !testing_env::processRunning(pid); }))
                << "server " << pid << " is still there";
    }

    // The registration a server writes: CurVer on the version-independent ProgID, the CLSID on
    // the versioned one, a LocalServer32 command line with the quoted Windows path.
    void registerServer() {
        // Upper case makes the registered path differ from the real file name, so a create
        // succeeds only if the lookup maps it back without regard to case.
        const QString windowsProgram = platform::fs::windowsPath(server_).toUpper();
        const QString line = QStringLiteral("\"%1\" --progid %2 /Automation").arg(windowsProgram, versioned_);
        // The three entries form the chain that a create follows: progId_ to versioned_ by CurVer,
        // versioned_ to clsid_ by CLSID, clsid_ to the command line. A failing ASSERT leaves only
        // this function; create() goes on and then reports the failed createInstance().
        ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, progId_ + "\\CurVer", "", versioned_), reg::kSuccess);
        ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, versioned_ + "\\CLSID", "", clsid_), reg::kSuccess);
        ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "CLSID\\" + clsid_ + "\\LocalServer32", "", line),
                  reg::kSuccess);
    }

    // A server started as a user would: no "/Automation".
    qint64 startByUser(const QStringList& more = {}) {
        // Stays 0 if the start fails. The checks here are EXPECT because ASSERT returns without a
        // value and cannot be used in a function that returns one.
        qint64 pid = 0;
        EXPECT_TRUE(QProcess::startDetached(server_, QStringList{"--progid", versioned_} + more, QString(), &pid));
        started_ << pid;
        // Waits until this very process owns the name, not just anyone. Without the wait a
        // following bindRunning() could look for the server before it has claimed its name.
        EXPECT_TRUE(waitFor([&] { return testing_env::busNameOwnerPid(busName_) == pid; }));
        return pid;
    }

    // Gives back a null client when creating failed, which callers test with isNull(). The
    // server's pid is recorded on the way.
    AutomationClient create() {
        registerServer();
        Result<AutomationClient> c = createInstance(progId_);
        EXPECT_TRUE(c.ok()) << qPrintable(c.message());
        if (!c.ok()) return {};
        // createInstance() hands out no pid, so the server is asked for its own; otherwise
        // TearDown could not end it if the test fails halfway.
        const qint64 pid = c->get("Pid").value().integer();
        started_ << pid;
        return c.value();
    }

    QString gdbus(const QStringList& args, int* exitCode = nullptr) { return testing_env::gdbus(args, exitCode); }
    // kind is the number of the CallKind as it goes over the wire: these tests use 0 for a method,
    // 1 for a get and 2 for a put. args is the argument array in GVariant text, such as "[<41>]".
    QString gdbusInvoke(const QString& path, const QString& member, int kind, const QString& args, int* rc = nullptr) {
        return testing_env::gdbusInvoke(busName_, path, member, kind, args, rc);
    }

    // Runs one command of the script in a process of its own, which makes it a separate client on
    // the bus. Only the returned text is trimmed; lines gets the output as it came.
    QString python(const QString& command, QStringList* lines = nullptr) {
        const QStringList out = testing_env::runPython(pythonScript(), {command, busName_});
        if (lines) *lines = out;
        return out.join(u'\n').trimmed();
    }
    static QString pythonScript() {
        return testing_env::sourceDir() + QStringLiteral("/platform/com/com_test_client.py");
    }

    QString progId_, versioned_, busName_, server_, clsid_;
    // Grows through the whole test, also over repeated SetUp() calls, and may hold 0 for a start
    // that failed.
    QList<qint64> started_;
};

TEST_F(ComServerTest, VariantsRoundTripThroughTheServer) {
    startByUser();
    AutomationClient app = bindRunning(progId_).value();
    const QDate day(2026, 12, 15);
    // The list has neighbours that a careless conversion would merge: empty text, an empty date,
    // nothing, missing and an empty array. It also has 1 << 40, which does not fit 32 bits, and an
    // array within an array that holds a date and a missing value.
    const Variant values[] = {
        Variant(QStringLiteral("Grüße, ß")),
        Variant(QString()),
        Variant(42),
        Variant(-7),
        Variant(qint64(1) << 40),
        Variant(1.25),
        Variant(true),
        Variant(false),
        Variant(day),
        Variant(QDate()),
        Variant(),
        Variant::missing(),
        Variant(VariantList{Variant(1), Variant("a"), Variant(VariantList{Variant(day), Variant::missing()})}),
        Variant(VariantList{}),
    };
    for (const Variant& v : values) {
        // Each value makes the trip twice, as an argument and as the answer, so an error in either
        // direction shows up in the comparison.
        Result<Variant> r = app.call("Echo", v);
        ASSERT_TRUE(r.ok()) << qPrintable(v.toDisplayText()) << ": " << qPrintable(r.message());
        EXPECT_EQ(r.value(), v) << qPrintable(v.toDisplayText()) << " came back as " << qPrintable(r->toDisplayText());
    }
    // Missing is not empty text, and the server sees each for what it is.
    EXPECT_EQ(app.call("Describe", Variant::missing(), "", Variant()).value().text(),
              QStringLiteral("missing|text:|nothing"));
    // Two integers must come back as an integer, while an integer with a fraction gives a number:
    // 2 + 0.5 is 2.5.
    EXPECT_EQ(app.call("Add", 2, 3).value(), Variant(5));
    EXPECT_EQ(app.call("Add", 2, 0.5).value(), Variant(2.5));
}

// Our client calls over a direct connection when the server lets it, over the bus when the
// server refuses it; calls, objects handed out, callbacks and the client count work alike.
TEST_F(ComServerTest, DirectConnectionWhenAllowedAndTheBusOtherwise) {
    struct Case {
        const char* what;
        bool refuse;
    };
    for (const Case& c : {Case{"allowed", false}, Case{"refused", true}}) {
        SCOPED_TRACE(c.what);
        SetUp();  // a fresh ProgID and server per case
        // A user id that is not ours, such as 1001 when we run as 1000, makes the server refuse us
        // the direct connection.
        const QStringList more =
            c.refuse ? QStringList{"--direct-uid", QString::number(::getuid() + 1)} : QStringList{};
        const qint64 pid = startByUser(more);
        {
            AutomationClient app = bindRunning(progId_).value();
            EXPECT_EQ(app.isDirect(), !c.refuse);
            EXPECT_EQ(app.get("Pid").value().integer(), pid);
            EXPECT_EQ(app.get("ClientCount").value().integer(), 1);
            Result<AutomationClient> counter = AutomationClient::fromVariant(app.call("NewCounter", 5).value());
            ASSERT_TRUE(counter.ok()) << qPrintable(counter.message());
            // An object handed out by the server is reached the same way as the server itself.
            EXPECT_EQ(counter->isDirect(), !c.refuse);
            // Increment answers the new value, so a counter made with 5 gives 6, 7 and 8.
            for (int i = 6; i <= 8; ++i) EXPECT_EQ(counter->call("Increment").value(), Variant(i));
            // The reference travels back as an argument, and the server must read the counter it
            // already holds: 8 after the three calls.
            EXPECT_EQ(app.call("ValueOf", counter->ref()).value(), Variant(8));
            // The server calls an object of ours back over the bus while our call waits.
            AutomationObject mine;
            // Registered as "Answer" but asked for as "answer" below, so the name matching in our
            // own objects is exercised as well.
            mine.addProperty("Answer",
                             [](CallContext&) -> Result<Variant> { return Variant(QStringLiteral("vom Client")); });
            EXPECT_EQ(app.call("CallBack", static_cast<AutomationObject*>(&mine), "answer").value().text(),
                      QStringLiteral("vom Client"));
            // Other clients keep the bus.
            QStringList lines;
            python("objects", &lines);
            // The first line is left out because it holds an object path, which differs from run
            // to run.
            EXPECT_EQ(lines.mid(1), QStringList({"11", "11", "11"})) << qPrintable(lines.join('\n'));
        }
        // Our handles are gone: only the count's own new binding holds the server.
        EXPECT_EQ(bindRunning(progId_).value().get("ClientCount").value().integer(), 1);
    }
}

// A server that ends while a call waits fails the call as unreachable, whichever way the call
// went, and the client does not keep a direct connection to it.
TEST_F(ComServerTest, AServerEndingDuringACallFailsItAsUnreachable) {
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "over the bus" : "direct");
        SetUp();
        // As in the test above, a foreign user id forces the way over the bus.
        const QStringList more = refuse ? QStringList{"--direct-uid", QString::number(::getuid() + 1)} : QStringList{};
        const qint64 pid = startByUser(more);
        AutomationClient app = bindRunning(progId_).value();
        // Without this check a round could pass while testing the other way.
        ASSERT_EQ(app.isDirect(), !refuse);
        // The timer can fire only because the waiting call runs an event loop. "Later" is answered
        // only once the modal window is closed, which nobody does here, so the kill always meets
        // an open call.
        QTimer::singleShot(200, [pid] { ::kill(static_cast<pid_t>(pid), SIGKILL); });
        Result<Variant> r = app.call("Later");
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.message().startsWith(QStringLiteral(
            "Der Automatisierungsserver ist nicht erreichbar; der Aufruf von „Later“ ist fehlgeschlagen")))
            << qPrintable(r.message());
        // Holds in both rounds: in the direct one the dead connection has to be dropped, in the
        // other there never was one.
        EXPECT_FALSE(app.isDirect());
        // The handle does not come back to life by itself; with the server gone, a further call
        // through it fails too.
        EXPECT_FALSE(app.get("Pid").ok());
    }
}

// A call from a thread other than the one that opened the direct connection goes by the bus,
// and both threads get their answers.
TEST_F(ComServerTest, ACallFromAnotherThreadGoesByTheBus) {
    startByUser();
    AutomationClient app = bindRunning(progId_).value();
    // The test says something only if the main thread holds a direct connection that the other
    // thread must not use.
    ASSERT_TRUE(app.isDirect());
    Result<AutomationClient> counter = AutomationClient::fromVariant(app.call("NewCounter", 5).value());
    ASSERT_TRUE(counter.ok()) << qPrintable(counter.message());
    std::optional<Result<Variant>> fromThread;
    // The lambda writes fromThread by reference. The main thread reads it only after isFinished(),
    // so the two never touch it at the same time.
    std::unique_ptr<QThread> thread(QThread::create([&] { fromThread = counter->call("Increment"); }));
    thread->start();
    ASSERT_TRUE(waitFor([&] { return thread->isFinished(); }));
    ASSERT_TRUE(fromThread.has_value());
    ASSERT_TRUE(fromThread->ok()) << qPrintable(fromThread->message());
    // The thread's call takes the counter from 5 to 6 and the next one here gives 7, so both ways
    // reach the same object in the server.
    EXPECT_EQ(fromThread->value(), Variant(6));
    EXPECT_EQ(counter->call("Increment").value(), Variant(7));
    // The detour by the bus in the other thread must not cost this thread its direct connection.
    EXPECT_TRUE(counter->isDirect());
}

TEST_F(ComServerTest, PropertiesAndCaseInsensitiveNames) {
    startByUser();
    AutomationClient app = bindRunning(versioned_).value();  // the versioned ProgID finds it too
    const Result<Variant> put = app.put("NAME", "Erster");
    ASSERT_TRUE(put.ok()) << qPrintable(put.message());
    for (const char* name : {"Name", "name", "nAmE"}) EXPECT_EQ(app.get(name).value().text(), QStringLiteral("Erster"));
    EXPECT_EQ(app.call("echo", "x").value().text(), QStringLiteral("x"));
    // A value of the wrong type is refused as a whole; the name set before has to survive, which
    // the get below confirms.
    auto bad = app.put("Name", 12);
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.message().contains("falschen Typ")) << qPrintable(bad.message());
    EXPECT_EQ(app.get("Name").value().text(), QStringLiteral("Erster"));
    // True because startByUser() leaves out "/Automation". The tests that create a server expect
    // false.
    EXPECT_TRUE(app.get("Interactive").value().logical());
}

TEST_F(ComServerTest, ObjectReferencesStayUsableAndComeBackAsThemselves) {
    startByUser();
    AutomationClient app = bindRunning(progId_).value();
    Result<Variant> a = app.call("NewCounter", 10);
    Result<Variant> b = app.call("NewCounter", 100);
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE(a->isObject());
    AutomationClient ca = AutomationClient::fromVariant(a.value()).value();
    AutomationClient cb = AutomationClient::fromVariant(b.value()).value();
    // Two counters must be two objects. Counting the first from 10 to 12 leaves the second at 100.
    EXPECT_NE(ca.path(), cb.path());
    EXPECT_EQ(ca.call("Increment").value().integer(), 11);
    EXPECT_EQ(ca.call("increment").value().integer(), 12);
    EXPECT_EQ(cb.get("Value").value().integer(), 100);
    // Passed back, the reference is the server's own object again.
    EXPECT_EQ(app.call("ValueOf", a.value()).value().integer(), 12);
    // Plain text where an object is expected is an error of type, not a crash or an empty answer.
    auto notObject = app.call("ValueOf", "text");
    ASSERT_FALSE(notObject.ok());
    EXPECT_TRUE(notObject.message().contains("falschen Typ"));
}

TEST_F(ComServerTest, TheServerCanCallBackIntoAnObjectOfTheWaitingClient) {
    startByUser();
    AutomationClient app = bindRunning(progId_).value();
    AutomationObject mine;
    mine.addProperty("Answer", [](CallContext&) -> Result<Variant> { return Variant(QStringLiteral("vom Client")); });
    // The server asks for "answer" before it replies to "CallBack". Our call therefore has to
    // serve incoming calls while it waits, or each side would wait for the other.
    Result<Variant> r = app.call("CallBack", static_cast<AutomationObject*>(&mine), "answer");
    ASSERT_TRUE(r.ok()) << qPrintable(r.message());
    EXPECT_EQ(r->text(), QStringLiteral("vom Client"));
}

TEST_F(ComServerTest, MalformedCallsAreAnsweredAndTheServerGoesOn) {
    startByUser();
    AutomationClient app = bindRunning(progId_).value();
    // Each row names a member, a kind, arguments and a part of the expected message. A put to Pid
    // is refused with the same words as an unknown member, and kind 9 is none that a caller can
    // name. The first lambda makes the call, the second checks that the server still adds 1 and 1.
    testsupport::expectEachFails(
        {
            {"NoSuchMember", CallKind::Method, {}, "kennt das Element"},
            {"Add", CallKind::Method, {Variant(1)}, "Falsche Anzahl"},
            {"Add", CallKind::Method, {Variant("x"), Variant(1)}, "falschen Typ"},
            {"Pid", CallKind::Put, {Variant(1)}, "kennt das Element"},
            {"Echo", static_cast<CallKind>(9), {Variant(1)}, "Ungültiger Aufruf"},
            {"Fail", CallKind::Method, {}, "Absichtlich fehlgeschlagen"},
        },
        [&app](const QString& member, CallKind kind, const VariantList& args) {
            return app.invoke(member, kind, args);
        },
        [&app](const testsupport::MalformedCall& c) {
            EXPECT_EQ(app.call("Add", 1, 1).value(), Variant(2)) << "server stopped after " << c.member;
        });
    // An object that must answer every call answers malformed ones with nothing.
    AutomationClient lenient = AutomationClient::fromVariant(app.get("Lenient").value()).value();
    // One name the object does not have, and one it has but with an argument of the wrong type.
    // Both count as answered calls with nothing as the result.
    for (const char* member : {"Unknown", "Twice"}) {
        Result<Variant> r = lenient.call(member, "no number");
        ASSERT_TRUE(r.ok()) << member << ": " << qPrintable(r.message());
        EXPECT_TRUE(r->isNothing()) << member;
    }
    // The result is a number, not an integer, even for the integer 4.
    EXPECT_EQ(lenient.call("Twice", 4).value(), Variant(8.0));
    // The two bad calls above were counted; the good one adds nothing.
    EXPECT_EQ(lenient.get("Malformed").value().integer(), 2);

    // Below the automation level: a bad D-Bus signature, an unknown D-Bus method, an element
    // without a Variant form. Each is an error; the server goes on.
    int rc = 0;
    // Invoke takes a member, a kind and an array of variants (signature siav). Here only the
    // member is sent.
    QString out = gdbus({"call", "--session", "--dest", busName_, "--object-path", "/", "--method",
                         "de.korvalin.Automation.Invoke", "Echo"},
                        &rc);
    EXPECT_NE(rc, 0) << qPrintable(out);
    out = gdbus({"call", "--session", "--dest", busName_, "--object-path", "/", "--method",
                 "de.korvalin.Automation.Frobnicate"},
                &rc);
    EXPECT_NE(rc, 0) << qPrintable(out);
    // A dictionary is valid D-Bus but has no Variant form, so this call passes the signature check
    // and must fail on the conversion, with the error name for a wrong type.
    out = gdbusInvoke("/", "Echo", 0, "[<{'a': 1}>]", &rc);
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(out.contains("ArgumentType")) << qPrintable(out);
    // A well-formed call to a path at which no object lives.
    out = gdbusInvoke("/obj/99999", "Echo", 0, "[<1>]", &rc);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(app.call("Add", 20, 22).value(), Variant(42));
}

TEST_F(ComServerTest, GdbusFindsAndDrivesTheCall) {
    startByUser();
    const QString xml = gdbus({"introspect", "--session", "--dest", busName_, "--object-path", "/", "--xml"});
    EXPECT_TRUE(xml.contains("interface name=\"de.korvalin.Automation\"")) << qPrintable(xml);
    EXPECT_TRUE(xml.contains("name=\"Invoke\"")) << qPrintable(xml);

    struct Case {
        const char* member;
        int kind;
        const char* args;
        const char* answer;
    };
    // Dates, missing and nothing travel as a pair of strings, a type word and its text, since
    // D-Bus has no types for them. Integers of other widths are taken as integers: 2 plus byte 3
    // prints as <5>, with no type prefix, so the answer is a 32-bit integer.
    const Case cases[] = {
        {"ECHO", 0, "[<'Grüße'>]", "(<'Grüße'>,)"},
        {"echo", 0, "[<('date', '2026-12-15')>]", "(<('date', '2026-12-15')>,)"},
        {"Echo", 0, "[<('missing', '')>]", "(<('missing', '')>,)"},
        {"Describe", 0, "[<('missing', '')>, <''>, <('nothing', '')>, <int64 5>, <true>]",
         "(<'missing|text:|nothing|integer:5|logical:true'>,)"},
        {"Add", 0, "[<2>, <byte 3>]", "(<5>,)"},
        {"Add", 0, "[<2>, <0.5>]", "(<2.5>,)"},
        {"EchoAll", 0, "[<'a'>, <[<1>, <false>]>]", "(<[<'a'>, <[<1>, <false>]>]>,)"},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that an exit code that was never filled in does not pass for success.
        int rc = -1;
        const QString out = gdbusInvoke("/", QString::fromUtf8(c.member), c.kind, QString::fromUtf8(c.args), &rc);
        EXPECT_EQ(rc, 0) << c.member << ": " << qPrintable(out);
        EXPECT_EQ(out, QString::fromUtf8(c.answer)) << c.member << " " << c.args;
    }
    // Property put then get, kinds 2 and 1.
    EXPECT_EQ(gdbusInvoke("/", "name", 2, "[<'Vom Terminal'>]"), QStringLiteral("(<'Vom Terminal'>,)"));
    // A get has no arguments. The empty array needs the @av prefix, as a bare [] does not tell
    // gdbus its element type.
    EXPECT_EQ(gdbusInvoke("/", "NAME", 1, "@av []"), QStringLiteral("(<'Vom Terminal'>,)"));

    // An object reference is an object path the same client can call.
    const QString ref = gdbusInvoke("/", "NewCounter", 0, "[<41>]");
    ASSERT_TRUE(ref.startsWith("(<objectpath '/obj/")) << qPrintable(ref);
    // Takes the text between the first two quotes: "(<objectpath '/obj/7'>,)" gives "/obj/7".
    const QString path = ref.section('\'', 1, 1);
    // Every gdbus call is a process with its own bus connection. The counter made with 41 must
    // therefore outlive the connection that asked for it to answer 42 here.
    EXPECT_EQ(gdbusInvoke(path, "Increment", 0, "@av []"), QStringLiteral("(<42>,)"));
    const QString sub = gdbus({"introspect", "--session", "--dest", busName_, "--object-path", path, "--xml"});
    EXPECT_TRUE(sub.contains("de.korvalin.Automation")) << qPrintable(sub);
}

TEST_F(ComServerTest, BusctlFindsAndDrivesTheCall) {
    const QString busctl = QStandardPaths::findExecutable(QStringLiteral("busctl"));
    if (busctl.isEmpty()) GTEST_SKIP() << "busctl is not installed";
    startByUser();
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(busctl, QStringList{"--user"} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const QString members = run({"introspect", busName_, "/"});
    // busctl pads its columns to fit the content, hence a pattern with \s+ instead of a fixed
    // text.
    EXPECT_TRUE(members.contains(QRegularExpression("\\.Invoke\\s+method\\s+siav\\s+v"))) << qPrintable(members);
    // After the signature come the member, kind 0 and the array's length 1; then the one element
    // as its own signature (ss) followed by its two strings.
    EXPECT_EQ(run({"call", busName_, "/", "de.korvalin.Automation", "Invoke", "siav", "eChO", "0", "1", "(ss)", "date",
                   "2026-01-02"}),
              QStringLiteral("v (ss) \"date\" \"2026-01-02\""));
}

TEST_F(ComServerTest, PythonDbusDrivesTheCall) {
    startByUser();
    QStringList lines;
    python("describe", &lines);
    // An ASSERT, because the lines are read by index below.
    ASSERT_EQ(lines.size(), 4) << qPrintable(lines.join('\n'));
    // 1099511627776 is 2 to the power of 40 and shows that wide integers arrive whole from a
    // foreign client too.
    EXPECT_EQ(lines[0], QStringLiteral("missing|text:|text:Grüße|integer:42|integer:1099511627776|number:1.5|"
                                       "logical:true|date:2026-12-15|nothing|array:[text:a,integer:1]"));
    EXPECT_EQ(lines[1], QStringLiteral("(date,1999-02-28)"));
    EXPECT_EQ(lines[2], QStringLiteral("(missing,)"));
    EXPECT_EQ(lines[3], QStringLiteral("[x,[true]]"));

    python("objects", &lines);
    ASSERT_EQ(lines.size(), 4) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines[0].startsWith("path:/obj/")) << qPrintable(lines[0]);
    EXPECT_EQ(lines.mid(1), QStringList({"11", "11", "11"}));

    python("malformed", &lines);
    // A foreign client can tell the failures apart by their D-Bus error names, without reading the
    // German messages.
    EXPECT_EQ(lines,
              QStringList({"de.korvalin.Automation.Error.UnknownMember", "de.korvalin.Automation.Error.ArgumentCount",
                           "de.korvalin.Automation.Error.ArgumentType", "5"}));
}

TEST_F(ComServerTest, ModalWindowAnswersWhenItClosesWhileOtherCallsAreServed) {
    startByUser();
    AutomationClient app = bindRunning(progId_).value();
    // The server holds back the answer to both members until the window is closed; they differ in
    // the text that they then answer.
    for (const char* member : {"Modal", "Later"}) {
        // Another client (python) waits for the window and closes it through its own calls;
        // our call waits for the answer without a time-out meanwhile.
        QProcess closer;
        // Has to be started before our call, which does not return until the closer has done its
        // work.
        closer.start(QStringLiteral("/usr/bin/python3"), {pythonScript(), "close-modal", busName_});
        ASSERT_TRUE(closer.waitForStarted());
        Result<Variant> r = app.call(member);
        ASSERT_TRUE(r.ok()) << member << ": " << qPrintable(r.message());
        EXPECT_EQ(r->text(),
                  QString::fromLatin1(member) == "Modal" ? QStringLiteral("closed") : QStringLiteral("later"));
        // Our call served events while it waited, so the closer may have been reaped already.
        ASSERT_TRUE(testing_env::processEnded(closer));
        EXPECT_EQ(QString::fromUtf8(closer.readAllStandardOutput()).trimmed(), QStringLiteral("true"))
            << qPrintable(QString::fromUtf8(closer.readAllStandardError()));
        // Also the precondition of the next round, which opens the window afresh.
        EXPECT_FALSE(app.get("IsModalOpen").value().logical());
    }
}

// QCoreApplication::exit() ends a wait for an answer, whether it comes in the first second of
// the wait or later, so that a program told to end does not stay behind a server that keeps
// its caller waiting.
TEST_F(ComServerTest, AProgramToldToEndStopsWaitingForAnAnswer) {
    startByUser();
    AutomationClient app = bindRunning(progId_).value();
    for (const int exitAfterMs : {300, 1500}) {
        SCOPED_TRACE(exitAfterMs);
        std::optional<Result<Variant>> answer;
        // Started from a timer so that the call waits inside exec(). exit() acts only on loops
        // that are running, so a call made before exec() would not be tested.
        QTimer::singleShot(0, [&] { answer = app.call("Later"); });
        QTimer::singleShot(exitAfterMs, [] { QCoreApplication::exit(0); });
        // Should the wait ignore the exit, the server gives its answer after a while, so that
        // the case fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            QDBusMessage close = QDBusMessage::createMethodCall(
                busName_, QStringLiteral("/"), QStringLiteral("de.korvalin.Automation"), QStringLiteral("Invoke"));
            // The three values make up the signature siav; the empty list goes out as an array of
            // variants without elements.
            close << QStringLiteral("CloseModal") << static_cast<int>(CallKind::Method) << QVariant(QVariantList());
            // Sent without waiting for a reply, since this runs inside the wait of the call that
            // it is to release.
            QDBusConnection::sessionBus().asyncCall(close);
        });
        guard.start(20000);
        // The call runs nested in a timer callback of this loop. exec() can return only after that
        // callback has, so answer is filled by then.
        QCoreApplication::exec();
        // Otherwise the guard could fire later and close the window while the next round is
        // waiting.
        guard.stop();
        ASSERT_TRUE(answer.has_value());
        ASSERT_FALSE(answer->ok());
        EXPECT_EQ(answer->message(),
                  QStringLiteral("Der Automatisierungsserver gab auf „Later“ keine gültige Antwort."));
        // The server still holds the answer; it goes on serving.
        EXPECT_TRUE(app.call("CloseModal").value().logical());
        EXPECT_FALSE(app.get("IsModalOpen").value().logical());
    }
}

TEST_F(ComServerTest, ACallWhoseAnswerWasForgottenFailsInsteadOfWaitingForEver) {
    startByUser();
    AutomationClient app = bindRunning(progId_).value();
    // No window is open and nobody will answer, so the server itself has to notice the dropped
    // call and report it. The message differs from the one for a wait ended by exit().
    Result<Variant> r = app.call("Unanswered");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), QStringLiteral("Der Aufruf von „Unanswered“ blieb ohne Antwort."));
    // The server goes on serving.
    EXPECT_FALSE(app.get("IsModalOpen").value().logical());
}

TEST_F(ComServerTest, CreateStartsTheServerAndEndsItWhenAllClientsReleased) {
    AutomationClient first = create();
    ASSERT_FALSE(first.isNull());
    const qint64 pid = first.get("Pid").value().integer();
    // The registered command line carries "/Automation", which is what sets this server apart from
    // one that a user started.
    EXPECT_FALSE(first.get("Interactive").value().logical());
    EXPECT_EQ(first.get("ClientCount").value().integer(), 1);

    // A second create binds the same instance instead of starting another.
    Result<AutomationClient> again = createInstance(versioned_);
    ASSERT_TRUE(again.ok()) << qPrintable(again.message());
    EXPECT_EQ(again->get("Pid").value().integer(), pid);

    // A second client process binds the running instance.
    QProcess second;
    second.start(QStringLiteral("/usr/bin/python3"), {pythonScript(), "bind", busName_});
    // The script writes the server's pid once it has bound, so waiting for output also waits for
    // the binding that is counted below.
    ASSERT_TRUE(second.waitForReadyRead(60000));
    EXPECT_EQ(QString::fromUtf8(second.readLine()).trimmed(), QString::number(pid));
    // Two, although this process holds two handles: the count goes by client process, not by
    // handle.
    EXPECT_EQ(first.get("ClientCount").value().integer(), 2);

    first.release();
    // Both handles must go before this process stops counting as a client.
    again.value().release();
    // Our Release has been served when release() returns; python still holds the server.
    EXPECT_EQ(gdbusInvoke("/", "Pid", 1, "@av []"), QStringLiteral("(<%1>,)").arg(pid))
        << "the server ended while python still held it";

    second.write("release\n");
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(second.readAll()).trimmed(), QStringLiteral("released"));
    EXPECT_TRUE(waitFor([&] { return !processAlive(pid); })) << "the automation server did not end";
    EXPECT_FALSE(nameRegistered(busName_));
}

TEST_F(ComServerTest, CreateFindsAnUnquotedProgramPathWithBlanks) {
    // As older registrations write it: the path unquoted, blanks and all.
    const QString dir = testing_env::scratchDir() + QStringLiteral("/Korvalin Programme");
    ASSERT_TRUE(QDir().mkpath(dir));
    // A link to the real server, so that the program's own name has a blank as well as its
    // directory.
    ASSERT_TRUE(QFile::link(server_, dir + QStringLiteral("/Com Server")));
    // Without quotes the first blank does not end the path: "...\KORVALIN PROGRAMME\COM SERVER
    // --progid ..." has to be tried beyond "...\KORVALIN". Only the path is put in upper case; the
    // switches and the ProgID stay as they are.
    const QString line = platform::fs::windowsPath(dir + QStringLiteral("/Com Server")).toUpper() +
                         QStringLiteral(" --progid ") + versioned_ + QStringLiteral(" /Automation");
    // No CurVer is written, because the create below names the versioned ProgID and starts one
    // step further down the chain.
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, versioned_ + "\\CLSID", "", clsid_), reg::kSuccess);
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "CLSID\\" + clsid_ + "\\LocalServer32", "", line), reg::kSuccess);
    Result<AutomationClient> c = createInstance(versioned_);
    ASSERT_TRUE(c.ok()) << qPrintable(c.message());
    const qint64 pid = c->get("Pid").value().integer();
    // This test does not go through create(), so it has to record the pid itself.
    started_ << pid;
    EXPECT_FALSE(c->get("Interactive").value().logical());
    c.value().release();
    EXPECT_TRUE(waitFor([&] { return !processAlive(pid); }));
}

TEST_F(ComServerTest, AClientThatVanishesCountsAsReleased) {
    AutomationClient first = create();
    ASSERT_FALSE(first.isNull());
    const qint64 pid = first.get("Pid").value().integer();
    QProcess second;
    second.start(QStringLiteral("/usr/bin/python3"), {pythonScript(), "bind", busName_});
    ASSERT_TRUE(second.waitForReadyRead(60000));
    EXPECT_EQ(first.get("ClientCount").value().integer(), 2);
    // The script ends without releasing its binding, so the server can learn of it only from the
    // loss of the client.
    second.write("vanish\n");
    ASSERT_TRUE(second.waitForFinished(60000));
    // Polled, because the news of a lost client reaches the server in its own time, unlike a
    // release(), which has been served when it returns.
    ASSERT_TRUE(waitFor([&] { return first.get("ClientCount").value().integer() == 1; }));
    first.release();
    EXPECT_TRUE(waitFor([&] { return !processAlive(pid); })) << "the automation server did not end";
}

TEST_F(ComServerTest, AnAutomationStartNoClientTakesUpEnds) {
    qint64 pid = 0;
    // Started by hand with "/Automation" and a grace period of 200 ms in which no client binds. No
    // registration is needed, as nothing looks the server up.
    ASSERT_TRUE(QProcess::startDetached(server_, {"--progid", versioned_, "--unclaimed-ms", "200", "/Automation"},
                                        QString(), &pid));
    started_ << pid;
    EXPECT_TRUE(waitFor([&] { return !processAlive(pid); })) << "the unclaimed server did not end";
}

TEST_F(ComServerTest, AServerStartedByAUserKeepsRunningAfterItsClientsLeft) {
    const qint64 pid = startByUser();
    {
        // The block ends the handle's life, which releases it; no explicit release() is needed.
        AutomationClient c = bindRunning(progId_).value();
        EXPECT_EQ(c.get("ClientCount").value().integer(), 1);
    }
    // Released: a later bind finds the same server still there.
    AutomationClient c = bindRunning(progId_).value();
    EXPECT_EQ(c.get("Pid").value().integer(), pid);
    // The answer must still arrive before the server goes, so Quit cannot end the process in the
    // middle of the call.
    EXPECT_TRUE(c.call("Quit").value().logical());
    EXPECT_TRUE(waitFor([&] { return !processAlive(pid); }));
}

}  // namespace
