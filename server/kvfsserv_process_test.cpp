// The program KVFSServ driven from outside: its registration switches, the start by a client
// from the registered command line, one server for every client (our client API, gdbus and
// python3-dbus), malformed calls and a client that dies, a second start, the catalogue's
// notifications, and Marovelion's quit.
#include "app/catalogue/db_obj_verw.h"
#include "app/core/application/designation_server.h"
#include "platform/com/automation_client.h"
#include "platform/com/malformed_calls.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/path_map.h"
#include "platform/sys/computer_name.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"
#include "server/kvfs_test_tables.h"
#include "server/kvfsserv.h"
#include "server/server_registration.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

using namespace marovelion;
using platform::Result;
using namespace platform::com;
using testing_env::waitFor;

namespace {

// Each case gets a fresh directory with the tables and its own copy of the server program. A
// server is started either by createServer, through the registration and a client, or directly by
// the case. Calls then go over the session bus from our client, from python3-dbus or from gdbus,
// and the log file and the record of the boxes show what the server did.
class KvfsProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "tests need a session bus (dbus-run-session)";
        busName_ = busNameForProgId(QLatin1String(kKvfsProgId)).value();
        // Run whole, the program of an earlier case may still be leaving the bus.
        ASSERT_TRUE(testing_env::busNameFreed(busName_)) << "another KVFSServ is on the bus";
        dir_ = testing_env::freshDir(QStringLiteral("KORVALIN/DBK"));
        const QString failure = kvfs_testing::makeWorkDir(dir_);
        ASSERT_TRUE(failure.isEmpty()) << qPrintable(failure);
        // The copy stands beside the tables under the name the server normally has, and it is this
        // copy that -RegServer registers.
        program_ = dir_ + QStringLiteral("/KVFSServ");
        ASSERT_TRUE(QFile::copy(testing_env::programDir() + QStringLiteral("/KVFSServTestVariant"), program_));
        record_ = testing_env::scratchDir() + QStringLiteral("/boxes.txt");
        // Both variables are set before a case starts any program, because a process takes over
        // its environment when it starts.
        qputenv("KORVALIN_MODAL_RECORD", record_.toLocal8Bit());
        // The copied program no longer lies beside the shared libraries, so the loader is told
        // where to find them.
        qputenv("LD_LIBRARY_PATH", testing_env::programDir().toLocal8Bit());
    }
    void TearDown() override {
        // Drops the reference this test holds. A server started for a client can then end by
        // itself.
        client_ = AutomationClient();
        // A server that still owns the name, whoever started it, is handed to the harness, so that
        // cases which did not adopt theirs are covered too.
        if (testing_env::busNameOwned(busName_)) harness_.adopt(testing_env::busNameOwnerPid(busName_));
        qunsetenv("KORVALIN_MODAL_RECORD");
    }

    // Gives the exit code, or -1 if the program did not start or had not ended after 60 seconds.
    // The second wait lets a killed process go before its QProcess is destroyed.
    int run(const QStringList& args) {
        QProcess p;
        p.start(program_, args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitCode();
    }
    // Registers the program and has a client start it.
    void createServer() {
        ASSERT_EQ(run({QStringLiteral("-RegServer")}), 0);
        Result<AutomationClient> c = createInstance(QLatin1String(kKvfsProgId));
        ASSERT_TRUE(c.ok()) << qPrintable(c.message());
        client_ = c.value();
        // The server was started through createInstance and is no child of a QProcess here, so its
        // process id is asked from the bus.
        pid_ = testing_env::busNameOwnerPid(busName_);
        ASSERT_GT(pid_, 0);
        harness_.adopt(pid_);
    }
    // A failed call is recorded as a test failure and gives an empty text, so the case goes on. A
    // logical FALSE also reads as an empty text; where the difference counts, the Variant itself
    // has to be looked at.
    QString call(const QString& member, const VariantList& args = {}, CallKind kind = CallKind::Method) {
        Result<Variant> r = client_.invoke(member, kind, args);
        EXPECT_TRUE(r.ok()) << qPrintable(member) << ": " << qPrintable(r.message());
        return r.ok() ? r.value().text() : QString();
    }
    // Each line is one request: object path, member, call kind and arguments marked by type, such
    // as s: for a text, i: for a number and m: for a missing one. \s stands for a blank. One
    // answer comes back for each line.
    QStringList python(const QStringList& lines) {
        return testing_env::runPython(testing_env::sourceDir() + QStringLiteral("/app/mrv_test_client.py"), {busName_},
                                      lines);
    }
    // Kind 0 calls a method and 1 reads a property. The arguments are written as gdbus text, an
    // array of variants such as [<'TYPUS'>].
    QString gdbus(const QString& member, int kind, const QString& args) {
        return testing_env::gdbusInvoke(busName_, QStringLiteral("/"), member, kind, args);
    }
    QStringList logLines() const {
        QStringList lines = testing_env::readTextFile(dir_ + u'/' + ::ComputerName() + QStringLiteral("-DB.LOG"))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Cuts off what stands before the first tab, so that lines compare by their message. In a
        // line without a tab indexOf gives -1, the cut starts at 0 and the line stays whole.
        for (QString& l : lines) l = l.mid(l.indexOf(u'\t') + 1);
        return lines;
    }

    QString busName_;
    QString dir_;
    QString program_;
    QString record_;
    // Stays 0 unless createServer ran; a case that starts the program itself uses the id of its
    // QProcess.
    qint64 pid_ = 0;
    AutomationClient client_;
    testing_env::ProcessHarness harness_;
};

TEST_F(KvfsProcessTest, ARegistrationSwitchRegistersShowsItsBoxAndEnds) {
    // The two runs differ in prefix, spelling and case of the switch, and both must be understood.
    // Each run has to end by itself, or run would give -1.
    EXPECT_EQ(run({QStringLiteral("/REGISTER")}), 0);
    EXPECT_TRUE(testing_env::busNameFreed(busName_));
    Result<QString> command = localServerCommand(QLatin1String(kKvfsProgId));
    ASSERT_TRUE(command.ok()) << qPrintable(command.message());
    // The command names the copy in the work directory, in its Windows form, and has no further
    // arguments than localServerCommandLine adds.
    EXPECT_EQ(command.value(), localServerCommandLine(platform::fs::windowsPath(program_)));
    const QString boxes = testing_env::readTextFile(record_);
    EXPECT_TRUE(boxes.contains(QStringLiteral("Command Line Switch Processing\tServer successfully registered!")))
        << qPrintable(boxes);
    // After this the look-up of the command must fail, so that no client can start the program
    // from an old entry.
    EXPECT_EQ(run({QStringLiteral("-unregserver")}), 0);
    EXPECT_FALSE(localServerCommand(QLatin1String(kKvfsProgId)).ok());
}

TEST_F(KvfsProcessTest, EveryClientReachesTheOneServerAndItsCurrentRecord) {
    createServer();
    // The start-up work was done before the first request arrived.
    EXPECT_EQ(call("SEEK", {"01120"}), QStringLiteral("1"));
    // A request is logged once as it arrives and once with its result. The line without the result
    // is the one that shows when the first request came in.
    const QStringList lines = logLines();
    EXPECT_LT(lines.indexOf(QStringLiteral("KVFSSERV initialisiert!")),
              lines.indexOf(QStringLiteral("ActiveX-Anfrage: Seek 01120")));
    // Another client, through python3-dbus, finds the record the first one sought.
    const QStringList answers = python({"/ FIELDGET 0 s:CODE_NR", "/ SEEK 0 s:\\s03100\\s", "pid"});
    // The second request moves the record, with blanks around its key, after the first has read
    // where our client left it. The current record belongs to the server and not to a client.
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[0], QStringLiteral("01120"));
    EXPECT_EQ(answers[1], QStringLiteral("1"));
    // The Python client sees the same process id as the test, so no second server was started for
    // it.
    EXPECT_EQ(answers[2], QString::number(pid_));
    // And gdbus the record the second one sought.
    EXPECT_EQ(gdbus(QStringLiteral("FIELDGET"), 0, QStringLiteral("[<'TYPUS'>]")),
              QStringLiteral("(<'Straßenbegrenzungslinie'>,)"));
    EXPECT_EQ(gdbus(QStringLiteral("CODEMRVTO14"), 0, QStringLiteral("[<'01110'>]")), QStringLiteral("(<'1.1.1'>,)"));
    // The conversion was asked for through gdbus and its result is read here by our client: it too
    // is kept in the server for all its clients.
    EXPECT_EQ(call("CODE_14", {}, CallKind::Get), QStringLiteral("1.1.1"));
}

TEST_F(KvfsProcessTest, MalformedCallsAndADyingClientLeaveTheServerServing) {
    createServer();
    using platform::com::testsupport::MalformedCall;
    // The last column is a piece of the error text expected. The rows cover an unknown member, too
    // many arguments and arguments of the wrong type.
    const std::vector<MalformedCall> calls = {
        {"GIBTSNICHT", CallKind::Method, {}, "kennt das Element"},
        {"SEEK", CallKind::Method, {"a", "b", "c"}, "Anzahl"},
        {"FIELDGET", CallKind::Method, {1.5}, "falschen Typ"},
        {"NOTIFY", CallKind::Method, {"zehn"}, "falschen Typ"},
    };
    // The last function makes a proper SEEK, which shows that the server still answers after a
    // malformed call.
    platform::com::testsupport::expectEachFails(
        calls, [this](const QString& m, CallKind k, const VariantList& a) { return client_.invoke(m, k, a); },
        [this](const MalformedCall&) { EXPECT_EQ(call("SEEK", {"01100"}), QStringLiteral("1")); });
    // An argument the bus carries but the layer cannot read, from gdbus.
    int rc = 0;
    // A dictionary is a valid bus value but no argument the members take. The call must come back
    // as an error, which gdbus reports through a nonzero exit code.
    testing_env::gdbusInvoke(busName_, QStringLiteral("/"), QStringLiteral("SEEK"), 0, QStringLiteral("[<{'a': 1}>]"),
                             &rc);
    EXPECT_NE(rc, 0);
    // Over the bus the unknown member has an error name of its own, which a foreign client can
    // test without reading the German text.
    EXPECT_EQ(python({"/ GIBTSNICHT 0"}),
              QStringList{QStringLiteral("error:de.korvalin.Automation.Error.UnknownMember")});
    // A client that holds the server and dies in the middle of its calls.
    QProcess dying;
    // The script takes a reference, queues 50 requests without waiting for an answer, flushes them
    // to the bus and kills itself with signal 9. It therefore never gives its reference back, and
    // the answers have nobody to go to.
    dying.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import dbus, os\n"
                        "b = dbus.SessionBus(); o = b.get_object('%1', '/')\n"
                        "o.AddRef(dbus_interface='de.korvalin.Automation')\n"
                        "for i in range(50): o.Invoke('GETKEYS', 0, dbus.Array(['FLAECHE', '1', '#'], "
                        "signature='v'), dbus_interface='de.korvalin.Automation', reply_handler=lambda r: None, "
                        "error_handler=lambda e: None)\n"
                        "b.flush()\n"
                        "os.kill(os.getpid(), 9)\n")
             .arg(busName_)});
    // The client has to be gone before the next call, so that the server is tested after the loss
    // and not before it.
    ASSERT_TRUE(testing_env::processEnded(dying));
    EXPECT_EQ(call("GETKEYS", {"FLAECHE", "1", "|"}), QStringLiteral("01100|01110|01120|"));
    EXPECT_TRUE(testing_env::processRunning(pid_));
    const QStringList lines = logLines();
    // Six faulty calls: the four rows above, the dictionary from gdbus and the unknown member from
    // Python. The dying client's requests were well formed and add none.
    EXPECT_EQ(lines.filter(QStringLiteral("ActiveX-Anfrage fehlerhaft: ")).size(), 6) << qPrintable(lines.join(u'\n'));
}

TEST_F(KvfsProcessTest, ASecondStartLeavesTheRunningServerToItsClients) {
    createServer();
    QProcess second;
    // Started without a switch, as a user would start it, while the first server holds the bus
    // name.
    second.start(program_, {});
    ASSERT_TRUE(testing_env::processEnded(second));
    EXPECT_EQ(second.exitCode(), 0);
    // The name must still belong to the first process; a second start that took it over would cut
    // the clients off from their server.
    EXPECT_EQ(testing_env::busNameOwnerPid(busName_), pid_);
    // The second start found the running server before its own start-up: nothing of it is in
    // the shared request log.
    EXPECT_EQ(logLines().count(QStringLiteral("Starte Protokoll...")), 1) << qPrintable(logLines().join(u'\n'));
    EXPECT_EQ(logLines().count(QStringLiteral("KVFSSERV initialisiert!")), 1);
    // A second create binds the running one.
    Result<AutomationClient> again = createInstance(QLatin1String(kKvfsProgId));
    ASSERT_TRUE(again.ok());
    // The same owner after a second createInstance shows that it joined the running server and
    // started no new one.
    EXPECT_EQ(testing_env::busNameOwnerPid(busName_), pid_);
    EXPECT_EQ(again->call(QStringLiteral("SEEK"), QStringLiteral("01000")).value().text(), QStringLiteral("1"));
}

TEST_F(KvfsProcessTest, TheCataloguesNotificationsArriveInOrder) {
    createServer();
    ASSERT_EQ(call("SEEK", {"01100"}), QStringLiteral("1"));
    // Reads the old text first. The server then holds the record from before the change, and the
    // new text at the end must come from a re-read.
    ASSERT_EQ(call("FIELDGET", {"TYPUS"}), QStringLiteral("Wohnbauflächen"));
    {
        // The catalogue saves the record in its own process.
        dbObjVerw table(platform::fs::windowsPath(dir_) + QStringLiteral("\\KVNT0000"));
        ASSERT_TRUE(table.SeekCode(QStringLiteral("01100")));
        ASSERT_TRUE(table.FieldPut("TYPUS", platform::xbase::Value(QStringLiteral("Wohnbauflächen, geändert"))));
        ASSERT_TRUE(table.SaveRecord());
    }
    // The three requests come from one client in this order. The record is not sought again, so
    // the last answer shows that NOTIFY 10 refreshed the current one.
    const QStringList answers = python({"/ NOTIFY 0 i:10", "/ REFRESHOBJLIST 0", "/ FIELDGET 0 s:TYPUS"});
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[2], QStringLiteral("Wohnbauflächen, geändert"));
    const QStringList lines = logLines();
    // The last occurrence is taken because TYPUS was already read once before the change; the
    // first such line would stand ahead of the refresh.
    const qsizetype refresh = lines.lastIndexOf(QStringLiteral("ActiveX-Anfrage: RefreshObjList"));
    const qsizetype field = lines.lastIndexOf(QStringLiteral("ActiveX-Anfrage: Fieldget TYPUS"));
    EXPECT_GT(refresh, 0);
    EXPECT_GT(field, refresh);
}

TEST_F(KvfsProcessTest, MarovelionsQuitEndsARunningServerAndStartsNone) {
    createServer();
    // Our client still holds it: the server ends because it was told, not for want of clients.
    EXPECT_TRUE(QuitRunningDesignationServer());
    // The end of the process is awaited, since the request to quit can return while the server is
    // still closing down.
    EXPECT_TRUE(waitFor([this] { return !testing_env::processAlive(pid_); }));
    EXPECT_TRUE(testing_env::busNameFreed(busName_));
    // The client lets go only after the server has ended, so its reference was held all through
    // the quit.
    client_.release();
    // The program is still registered, so a client could start it. The quit must find none
    // running, answer false and leave the bus name free.
    EXPECT_FALSE(QuitRunningDesignationServer());
    EXPECT_FALSE(testing_env::busNameOwned(busName_));
}

TEST_F(KvfsProcessTest, AServerStartedForAClientEndsWithItsLastClient) {
    createServer();
    EXPECT_EQ(call("INTERACTIVE", {}, CallKind::Get), QString());  // a logical: not interactive
    // The answer is a logical FALSE, not nothing or a number.
    const Result<Variant> interactive = client_.get(QStringLiteral("INTERACTIVE"));
    ASSERT_TRUE(interactive.ok()) << qPrintable(interactive.message());
    EXPECT_TRUE(interactive.value().isLogical());
    EXPECT_FALSE(interactive.value().logical());
    // This was the only client, so giving up its reference has to end the process without a QUIT.
    client_.release();
    EXPECT_TRUE(waitFor([this] { return !testing_env::processAlive(pid_); }));
}

TEST_F(KvfsProcessTest, AUserStartedServerRunsUntilQuit) {
    QProcess server;
    server.start(program_, {});
    // The name on the bus is the sign that the server has come far enough to be called.
    ASSERT_TRUE(waitFor([this] { return testing_env::busNameOwned(busName_); }));
    harness_.adopt(server.processId());
    // No client holds it, and it keeps running.
    testing_env::settle(300);
    // Having no clients ends a server started for a client, but not one started by the user. The
    // pause gives a wrong early end time to show.
    EXPECT_EQ(server.state(), QProcess::Running);
    // The same property that is FALSE for a server started by a client is true here.
    EXPECT_EQ(gdbus(QStringLiteral("INTERACTIVE"), 1, QStringLiteral("[]")), QStringLiteral("(<true>,)"));
    gdbus(QStringLiteral("QUIT"), 0, QStringLiteral("[]"));
    ASSERT_TRUE(testing_env::processEnded(server));
    EXPECT_EQ(server.exitCode(), 0);
}

// The CAD simulator, registered for this case with a support directory holding the symbol of
// the group 03 (BAUM), and started by a client that keeps it.
class KvfsCadProcessTest : public KvfsProcessTest {
protected:
    void SetUp() override {
        // The base goes first, because it prepares the directories, the environment and the copied
        // server program the rest builds on.
        KvfsProcessTest::SetUp();
        simLog_ = testing_env::scratchDir() + QStringLiteral("/acadsim.log");
        const QString symbols = testing_env::freshDir(QStringLiteral("Symbole"));
        ASSERT_TRUE(testing_env::writeFile(symbols + QStringLiteral("/Baum.dwg"), acadsim::drawingFileBytes("Baum")));
        QProcess install;
        // Registers the simulator with its answer log and the symbol directory, so that the
        // createInstance below starts it with both.
        install.start(testing_env::programDir() + QStringLiteral("/acadsim"),
                      {QStringLiteral("--install"), QStringLiteral("--answer-log"), simLog_,
                       QStringLiteral("--support-path"), platform::fs::windowsPath(symbols)});
        ASSERT_TRUE(testing_env::processEnded(install));
        ASSERT_EQ(install.exitCode(), 0);
        Result<AutomationClient> acad = createInstance(QStringLiteral("AutoCAD.Application"));
        ASSERT_TRUE(acad.ok()) << qPrintable(acad.message());
        // Kept for the whole case: this reference holds the simulator while the server looks for a
        // running CAD program.
        acad_ = acad.value();
        harness_.adopt(testing_env::busNameOwnerPid(busNameForProgId(QStringLiteral("AutoCAD.Application")).value()));
    }
    void TearDown() override {
        // Released before the base class drops the server's client, so neither program is held by
        // the test any longer.
        acad_ = AutomationClient();
        KvfsProcessTest::TearDown();
    }
    // Keeps only the lines that begin with COMMAND and a tab, in the order they were written. The
    // trailing blank of a command stays and is part of what is compared.
    QStringList commands() const {
        return testing_env::readTextFile(simLog_)
            .split(u'\n', Qt::SkipEmptyParts)
            .filter(QRegularExpression("^COMMAND\t"));
    }
    QString simLog_;
    AutomationClient acad_;
};

TEST_F(KvfsCadProcessTest, TheLibrarysCommandReachesTheCadProgramWhileItsCallWaits) {
    createServer();
    const QString acadBus = busNameForProgId(QStringLiteral("AutoCAD.Application")).value();
    // A client opens the library and, once its call has answered, sends a marker of its own.
    QProcess caller;
    // KV_USERLIB answers only when the library closes, hence the long timeout of 600 seconds. The
    // script then asks the CAD program for its document and sends the marker there, so the marker
    // cannot be sent before the call has answered. The two m arguments are marked as missing.
    caller.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import dbus\n"
                        "I = 'de.korvalin.Automation'\n"
                        "b = dbus.SessionBus()\n"
                        "m = dbus.Struct(('missing', ''), signature='ss')\n"
                        "s = b.get_object('%1', '/')\n"
                        "s.Invoke('KV_USERLIB', 0, dbus.Array(['03', m, m], signature='v'), dbus_interface=I, "
                        "timeout=600)\n"
                        "a = b.get_object('%2', '/')\n"
                        "d = a.Invoke('ActiveDocument', 1, dbus.Array([], signature='v'), dbus_interface=I)\n"
                        "b.get_object('%2', d).Invoke('SendCommand', 0, dbus.Array(['(marker) '], signature='v'), "
                        "dbus_interface=I)\n"
                        "print('done')\n")
             .arg(busName_, acadBus)});
    // Repeated until it answers TRUE, as the library opens at some time after the script has
    // started; the entry must be there before it can be clicked.
    ASSERT_TRUE(waitFor(
        [this] { return client_.call(QStringLiteral("KVTESTUSERLIB"), QStringLiteral("click 1")).value().logical(); }));
    // The library is open and its caller waits; other clients are served.
    EXPECT_EQ(caller.state(), QProcess::Running);
    EXPECT_EQ(call("SEEK", {"03110"}), QStringLiteral("1"));
    // The double click picks the entry and closes the library, which lets the waiting KV_USERLIB
    // call return.
    EXPECT_EQ(call("KVTESTUSERLIB", {"dblclick 1"}), QString());
    ASSERT_TRUE(testing_env::processEnded(caller));
    EXPECT_EQ(QString::fromUtf8(caller.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    ASSERT_TRUE(waitFor([this] { return commands().size() >= 2; }));
    // The library's command must stand before the marker. As the marker follows the answer to
    // KV_USERLIB, this shows the command reached the CAD program while that call was still
    // waiting.
    EXPECT_EQ(commands(),
              (QStringList{QStringLiteral("COMMAND\tkv-punkt 03110 "), QStringLiteral("COMMAND\t(marker) ")}));
}

TEST_F(KvfsCadProcessTest, ThePopupsDoubleClickDrawsInTheCadProgram) {
    createServer();
    EXPECT_EQ(gdbus(QStringLiteral("SHOWPOPUP"), 0, QStringLiteral("[]")), QStringLiteral("(<'1'>,)"));
    // The first figure tells whether the popup is shown: 1 here and 0 after HIDEPOPUP below.
    EXPECT_EQ(call("KVTESTPOPUP", {"state"}), QStringLiteral("1 10 10 300 500"));
    EXPECT_EQ(call("POPUPSTATUS", {}, CallKind::Get), QStringLiteral("1"));
    ASSERT_TRUE(client_.call(QStringLiteral("KVTESTPOPUP"), QStringLiteral("dblclick 01110")).value().logical());
    // The command goes to another process, which writes the log, so its line is awaited.
    ASSERT_TRUE(waitFor([this] { return !commands().isEmpty(); }));
    // The area 01110 is drawn with kv-fläche, while the point symbol 03110 in the case above used
    // kv-punkt.
    EXPECT_EQ(commands(), QStringList{QStringLiteral("COMMAND\tkv-fläche 01110 ")});
    EXPECT_EQ(call("HIDEPOPUP"), QStringLiteral("1"));
    EXPECT_TRUE(call("KVTESTPOPUP", {"state"}).startsWith(u'0'));
    EXPECT_EQ(call("POPUPVISIBLE", {}, CallKind::Get), QStringLiteral("0"));
}

// QUIT from another client while a member's box or the symbol library is open: the program's
// loops end as QUIT ends them, the box closes as one closed without a choice and the library as
// cancelled, the member's caller gets its answer, and the server ends with 0 (under the
// sanitizer run a use of freed memory on the way out would end it otherwise).
TEST_F(KvfsCadProcessTest, AQuitFromInsideABoxEndsTheServerAndAnswersTheWaitingCaller) {
    // Describes one member that keeps its caller waiting and how to tell that it does: by the
    // caption of its box, or by asking the library when box is null.
    struct QuitCase {
        const char* name;
        const char* call;                                 // a line of mrv_test_client.py
        std::function<void(const QString& dir)> prepare;  // after the start
        const char* box;                                  // the caption of the box held open; none: the library
    };
    // For OPENSERVER the table is removed after the start, so the server comes up normally and
    // only the request meets the missing file and shows the box.
    const std::vector<QuitCase> cases = {
        {"SHOWMESSAGE", "/ SHOWMESSAGE 0 s:INFO s:Hallo", {}, "Korvalin"},
        {"SHOWMESSAGE_unknown_type", "/ SHOWMESSAGE 0 s:GIBTS s:Hallo", {}, "Programmfehler"},
        {"SHOWSERVER", "/ SHOWSERVER 0", {}, "Server"},
        {"OPENSERVER_missing_table", "/ OPENSERVER 0 m:",
         [](const QString& dir) { ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/KVNT0000.DBF"))); },
         "Systeminitialisierung"},
        {"KV_USERLIB", "/ KV_USERLIB 0 s:03 m: m:", {}, nullptr},
    };
    // Done before the script that holds boxes open is set, so the registration run is not under
    // its influence.
    ASSERT_EQ(run({QStringLiteral("-RegServer")}), 0);
    const QString script = testing_env::scratchDir() + QStringLiteral("/answers.txt");
    ASSERT_TRUE(testing_env::writeFile(script, "hold\n"));
    // The script keeps a box open until something else closes it. It has to be set before the
    // servers are started, as they take it from their environment.
    qputenv("KORVALIN_MODAL_SCRIPT", script.toLocal8Bit());
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_env::busNameFreed(busName_));
        // Built anew for each case, because the OPENSERVER case deletes the table file.
        ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
        // Without this, a line left by an earlier run could pass for the box awaited below, and
        // QUIT would be sent too early.
        QFile::remove(record_);
        QProcess server;
        // Error output is read together with the normal output, so that a report written while the
        // server ends appears in the failure messages below.
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(program_, {});
        ASSERT_TRUE(waitFor([this] { return testing_env::busNameOwned(busName_); }));
        harness_.adopt(server.processId());
        if (c.prepare) c.prepare(dir_);
        // The caller waits for its answer while the box is open.
        QProcess caller;
        caller.start(QStringLiteral("/usr/bin/python3"),
                     {testing_env::sourceDir() + QStringLiteral("/app/mrv_test_client.py"), busName_});
        ASSERT_TRUE(caller.waitForStarted());
        caller.write(QByteArray(c.call) + '\n');
        // The end of its input lets the client finish once it has printed the answer to its single
        // request.
        caller.closeWriteChannel();
        if (c.box) {
            const QString shown = QStringLiteral("messagebox\t") + QLatin1String(c.box) + u'\t';
            ASSERT_TRUE(waitFor([&] { return testing_env::readTextFile(record_).contains(shown); }))
                << qPrintable(testing_env::readTextFile(record_));
        } else {
            // The library is no message box and leaves no line in the record, so the server is
            // asked until it says the library is open.
            ASSERT_TRUE(waitFor([this] {
                return gdbus(QStringLiteral("KVTESTUSERLIB"), 0, QStringLiteral("[<'open'>]")) == u"(<true>,)";
            }));
        }
        EXPECT_EQ(caller.state(), QProcess::Running);
        int rc = -1;
        // QUIT comes from a further client while the first call is still inside its box; it must
        // itself be answered, which the exit code 0 shows.
        testing_env::gdbusInvoke(busName_, QStringLiteral("/"), QStringLiteral("QUIT"), 0, QStringLiteral("[]"), &rc);
        EXPECT_EQ(rc, 0);
        ASSERT_TRUE(testing_env::processEnded(server)) << "the server did not end";
        const QString output = QString::fromLocal8Bit(server.readAll());
        // A crash and a bad exit code are told apart: the first check fails when a signal ended
        // the server, the second when it ended by itself with another code than 0.
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << qPrintable(output);
        EXPECT_EQ(server.exitCode(), 0) << qPrintable(output);
        ASSERT_TRUE(testing_env::processEnded(caller)) << "the caller still waits";
        const QString answer = QString::fromUtf8(caller.readAllStandardOutput()).trimmed();
        EXPECT_FALSE(answer.isEmpty());
        // An error line would mean the call was cut off by the end of the server. The caller must
        // get a proper answer before the server leaves the bus.
        EXPECT_FALSE(answer.startsWith(QLatin1String("error:"))) << qPrintable(answer);
    }
    // Taken back so that boxes in programs started by later cases are not held open.
    qunsetenv("KORVALIN_MODAL_SCRIPT");
}

}  // namespace
