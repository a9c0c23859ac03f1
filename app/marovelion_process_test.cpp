// The program Marovelion driven from outside: the registration switches, the start by a client
// from the registered command line, the server's life with two clients, requests through
// gdbus and python3-dbus with their log lines and boxes; and the whole program on a demo
// installation with the CAD simulator: the start-up in its order, the shell as it comes up,
// the close question's branches, and the clean end when the project table cannot be made.
#include "app/core/application/server_registration.h"
#include "app/core/help/help_viewer_source.h"
#include "app/core/shell/commands/shell_commands.h"
#include "app/core/shell/commands/shell_commands_licence.h"
#include "platform/com/automation_client.h"
#include "platform/com/local_server.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/path_map.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "platform/sys/computer_name.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "tools/dbfbuild/table_builder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <memory>

using namespace marovelion;

using platform::Result;
using namespace platform::com;
namespace reg = platform::registry;
using testing_env::readTextFile;
using testing_env::waitFor;

namespace {

const QString kRoot = QStringLiteral("SOFTWARE\\Veldrak\\Korvalin\\Marovelion5");
const QString kDesktop = QStringLiteral("Control Panel\\Desktop");

bool running(qint64 pid) { return testing_env::processRunning(pid); }

// Every key below a root, as full paths.
void collectKeys(reg::Root root, const QString& path, QStringList* out) {
    QStringList names;
    reg::enumSubKeys(root, path, &names);
    for (const QString& n : names) {
        const QString full = path.isEmpty() ? n : path + u'\\' + n;
        *out << full;
        collectKeys(root, full, out);
    }
}

quint32 dword(const QString& key, const QString& name) {
    reg::QueriedValue v;
    if (reg::queryValue(reg::Root::CurrentUser, key, name, &v) != reg::kSuccess || v.data.size() != 4)
        return 0xFFFFFFFF;
    return qFromLittleEndian<quint32>(v.data.constData());
}

class MarovelionProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "tests need a session bus (dbus-run-session)";
        busName_ = busNameForProgId(QLatin1String(kMrvProgId)).value();
        // Run whole, the program of an earlier case may still be leaving the bus.
        ASSERT_TRUE(nameFreed()) << "another Marovelion is on the bus";
        script_ = testing_env::scratchDir() + QStringLiteral("/answers.txt");
        record_ = testing_env::scratchDir() + QStringLiteral("/boxes.txt");
        answer({});
        qputenv("KORVALIN_MODAL_SCRIPT", script_.toLocal8Bit());
        qputenv("KORVALIN_MODAL_RECORD", record_.toLocal8Bit());
        install(testing_env::scratchDir() + QStringLiteral("/KORVALIN/DBK"));
    }

    void TearDown() override {
        if (program_ && program_->state() != QProcess::NotRunning) {
            program_->kill();
            program_->waitForFinished();
        }
        qunsetenv("KORVALIN_MODAL_SCRIPT");
        qunsetenv("KORVALIN_MODAL_RECORD");
    }

    // A copy of the program beside the build tree's libraries in a data directory with
    // logging on, the look-up tables, and no CAD program to start.
    void install(const QString& dbk) {
        dbk_ = dbk;
        ASSERT_TRUE(QDir().mkpath(dbk_));
        programFile_ = dbk_ + QStringLiteral("/Marovelion");
        QFile::remove(programFile_);
        ASSERT_TRUE(QFile::copy(testing_env::programDir() + QStringLiteral("/MarovelionTestVariant"), programFile_));
        QFile ini(dbk_ + QStringLiteral("/Korvalin.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[System]\r\nLogging=1\r\nLoadMap=0\r\n");
        ini.close();
        const QString tables = testing_env::sourceDir() + QStringLiteral("/data/tables/");
        platform::Status s =
            dbfbuild::buildFiles({tables + "NUTZZUORD.tbl", tables + "STADTBAU.tbl", tables + "VDKS.tbl"}, dbk_);
        ASSERT_TRUE(s.ok()) << qPrintable(s.message());
        // The copy finds the libraries of the build tree (the program looks beside itself).
        qputenv("LD_LIBRARY_PATH", testing_env::programDir().toLocal8Bit());
    }

    // The answers of the modal seam, in the order the program asks.
    void answer(const QStringList& lines) {
        QFile f(script_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((lines.join(u'\n') + u'\n').toUtf8());
    }

    bool nameOwned() const { return testing_env::busNameOwned(busName_); }
    bool nameFreed() const { return testing_env::busNameFreed(busName_); }
    qint64 ownerPid() const { return testing_env::busNameOwnerPid(busName_); }

    // Runs the program to its end with these arguments.
    int runProgram(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dbk_);
        p.start(programFile_, args);
        EXPECT_TRUE(p.waitForStarted());
        harness_.adopt(p.processId());
        EXPECT_TRUE(p.waitForFinished(60000)) << "the program did not end";
        return p.exitCode();
    }

    // Starts the program as a user does (no /Automation), from its data directory or `from`.
    void startProgram(const QString& from = {}) {
        program_ = std::make_unique<QProcess>();
        program_->setWorkingDirectory(from.isEmpty() ? dbk_ : from);
        program_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_->start(programFile_, QStringList{});
        ASSERT_TRUE(program_->waitForStarted());
        harness_.adopt(program_->processId());
    }
    // Waits for the started program to end; its exit code, -1 when it did not end.
    int programEnded() {
        if (!waitFor([&] { return program_->state() == QProcess::NotRunning; }, 60000)) return -1;
        return program_->exitStatus() == QProcess::NormalExit ? program_->exitCode() : -1;
    }

    QString localServer32() {
        reg::QueriedValue v;
        const QString key =
            QStringLiteral("CLSID\\") + QLatin1String(CLSID_MRV2000) + QStringLiteral("\\LocalServer32");
        if (reg::queryValue(reg::Root::ClassesRoot, key, QString(), &v) != reg::kSuccess) return {};
        return reg::textOf(v.data);
    }

    QStringList allKeys() {
        QStringList keys;
        collectKeys(reg::Root::ClassesRoot, QString(), &keys);
        return keys;
    }

    QStringList boxes() { return readTextFile(record_).split(u'\n', Qt::SkipEmptyParts); }
    // Without the boxes of the start that tell that no CAD program is installed (the copy
    // installation has none) or that its support path was extended (a fresh CAD profile).
    QStringList boxesBesidesTheCadCheck() {
        static const QStringList startBoxes = {QStringLiteral("AutoCAD - Start"),
                                               QStringLiteral("AutoCAD Support-Pfad")};
        QStringList shown = boxes();
        shown.removeIf([](const QString& l) { return startBoxes.contains(l.section(u'\t', 1, 1)); });
        return shown;
    }

    QString logText() { return readTextFile(dbk_ + u'/' + ComputerName() + QStringLiteral(".LOG")); }
    // The log's lines without the stamp and computer name.
    QStringList logLines() {
        QStringList lines;
        for (const QString& l : logText().split(u'\n', Qt::SkipEmptyParts))
            lines << QString(l).remove(u'\r').section(u'\t', 1);
        return lines;
    }

    // A client started by us from the registered command line.
    AutomationClient create() {
        EXPECT_EQ(runProgram({"/REGSERVER"}), 0);
        Result<AutomationClient> c = createInstance(QLatin1String(kMrvProgId));
        EXPECT_TRUE(c.ok()) << qPrintable(c.message());
        harness_.adopt(ownerPid());
        return c.ok() ? c.value() : AutomationClient();
    }

    // Answers of gdbus for one call on the root object.
    QString gdbus(const QString& member, int kind, const QString& args) {
        return testing_env::gdbusInvoke(busName_, QStringLiteral("/"), member, kind, args);
    }

    static QString clientScript() { return testing_env::sourceDir() + QStringLiteral("/app/mrv_test_client.py"); }
    QStringList python(const QStringList& lines) { return testing_env::runPython(clientScript(), {busName_}, lines); }

    QString busName_, dbk_, programFile_, script_, record_;
    std::unique_ptr<QProcess> program_;
    testing_env::ProcessHarness harness_;
};

TEST_F(MarovelionProcessTest, RegistrationSwitchesRegisterUnregisterAndEnd) {
    const QString registered = QStringLiteral("Server successfully registered!");
    const QString unregistered = QStringLiteral("Server successfully unregistered!");
    struct Case {
        QStringList args;
        bool registeredAfter;
        QString box;  // empty: no box
    };
    const Case cases[] = {
        {{"-regserver"}, true, {}},
        {{"/REGSERVER"}, true, {}},
        {{"/UNREGSERVER"}, false, {}},
        {{"-unregserver"}, false, {}},
        {{"/REGISTER"}, true, registered},
        {{"-Register"}, true, registered},
        {{"/UNREGISTER"}, false, unregistered},
        {{"-unregister"}, false, unregistered},
        {{"/REGISTER", "/UNREGISTER"}, false, unregistered},
        {{"/UNREGISTER", "/REGSERVER"}, true, {}},
    };
    const QStringList before = allKeys();
    for (const Case& c : cases) {
        const QString what = c.args.join(u' ');
        QFile::remove(record_);
        EXPECT_EQ(runProgram(c.args), 0) << qPrintable(what);
        EXPECT_EQ(!localServer32().isEmpty(), c.registeredAfter) << qPrintable(what);
        const QStringList shown = boxes();
        if (c.box.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << qPrintable(what) << ": " << qPrintable(shown.join(u'|'));
        } else {
            ASSERT_EQ(shown.size(), 1) << qPrintable(what);
            EXPECT_EQ(shown[0],
                      QStringLiteral("messagebox\tCommand Line Switch Processing\t") + c.box + QStringLiteral("\t0\t0"))
                << qPrintable(what);
        }
        EXPECT_TRUE(nameFreed()) << qPrintable(what) << ": a registration run must end";
    }
    // Unregistered, nothing of the server is left (the hive's own CLSID and APPID stay).
    EXPECT_EQ(runProgram({"/UNREGISTER"}), 0);
    QStringList left = allKeys();
    left.removeAll(QStringLiteral("CLSID"));
    left.removeAll(QStringLiteral("APPID"));
    QStringList expected = before;
    expected.removeAll(QStringLiteral("CLSID"));
    expected.removeAll(QStringLiteral("APPID"));
    EXPECT_EQ(left, expected);
}

TEST_F(MarovelionProcessTest, EveryStartWritesTheThirteenEntriesWithAQuotedPath) {
    // A data directory with a blank in its path.
    install(testing_env::scratchDir() + QStringLiteral("/Korvalin 5/DBK"));
    ASSERT_EQ(runProgram({"/REGSERVER"}), 0);
    const QString path = platform::fs::windowsPath(programFile_);
    const QString clsid = QLatin1String(CLSID_MRV2000);
    const QString exe = QStringLiteral("APPID\\MAROVELION");
    struct Entry {
        QString key;
        QString value;
    };
    const Entry entries[] = {
        {"Marovelion2000.Application.15", "Marovelion2000-ActiveXServer"},
        {"Marovelion2000.Application.15\\CLSID", clsid},
        {"Marovelion2000.Application", "Marovelion2000-ActiveXServer"},
        {"Marovelion2000.Application\\CLSID", clsid},
        {"Marovelion2000.Application\\CurVer", "Marovelion2000.Application.15"},
        {"CLSID\\" + clsid, "Marovelion2000-ActiveXServer"},
        {"CLSID\\" + clsid + "\\LocalServer", '"' + path + "\" /Automation"},
        {"CLSID\\" + clsid + "\\LocalServer32", '"' + path + "\" /Automation"},
        {"CLSID\\" + clsid + "\\ProgID", "Marovelion2000.Application.15"},
        {"CLSID\\" + clsid + "\\VersionIndependentProgID", "Marovelion2000.Application"},
        {"APPID\\" + clsid, "Marovelion2000-ActiveXServer"},
        {exe + "\\APPID", clsid},
    };
    for (const Entry& e : entries) {
        reg::QueriedValue v;
        ASSERT_EQ(reg::queryValue(reg::Root::ClassesRoot, e.key, QString(), &v), reg::kSuccess) << qPrintable(e.key);
        EXPECT_EQ(v.type, reg::kRegSz) << qPrintable(e.key);
        EXPECT_EQ(reg::textOf(v.data), e.value) << qPrintable(e.key);
    }
    EXPECT_EQ(reg::openKey(reg::Root::ClassesRoot, exe), reg::kSuccess);
    // The client layer reads the quoted line back to this very program.
    Result<CommandLine> line = splitCommandLine(localServerCommand(QLatin1String(kMrvProgId)).value());
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line->program, programFile_);
    EXPECT_EQ(line->arguments, QStringList{"/Automation"});
}

// The program as `cmake --install` lays it out answers no member of the test probe; the test
// variant that the other cases drive does.
TEST_F(MarovelionProcessTest, OnlyTheTestVariantCarriesTheTestMembers) {
    const QString installed = testing_env::scratchDir() + QStringLiteral("/installed");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"),
                  {QStringLiteral("--install"), testing_env::binaryDir(), QStringLiteral("--prefix"), installed});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().constData();
    ASSERT_FALSE(QFileInfo::exists(installed + QStringLiteral("/DBK/MarovelionTestVariant")));

    const QString variant = programFile_;
    struct Case {
        QString program;
        bool probe;
    };
    for (const Case& c : {Case{installed + QStringLiteral("/DBK/Marovelion"), false}, Case{variant, true}}) {
        SCOPED_TRACE(c.program.toStdString());
        programFile_ = c.program;
        AutomationClient app = create();
        ASSERT_FALSE(app.isNull());
        const qint64 pid = ownerPid();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            busName_, QStringLiteral("/"), QStringLiteral("de.korvalin.Automation"), QStringLiteral("Members")));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
        const QStringList members = reply.arguments().value(0).toStringList();
        EXPECT_TRUE(members.contains(QStringLiteral("LFLBILOPEN"), Qt::CaseInsensitive))
            << qPrintable(members.join(u' '));
        for (const char* probe :
             {"KVTESTSHELLSTATE", "KVTESTSETGEOMETRY", "KVTESTDRIVE", "KVTESTSCREENSHOT", "KVTESTCONTROL"})
            EXPECT_EQ(members.contains(QLatin1String(probe), Qt::CaseInsensitive), c.probe) << probe;
        app.release();
        EXPECT_TRUE(waitFor([&] { return !running(pid); })) << "the server outlived its last client";
    }
}

TEST_F(MarovelionProcessTest, ACreatedServerServesTwoClientsAndEndsAfterBothReleased) {
    AutomationClient first = create();
    ASSERT_FALSE(first.isNull());
    const qint64 pid = ownerPid();
    ASSERT_TRUE(running(pid));
    EXPECT_EQ(first.get("Name").value().text(), QStringLiteral("Marovelion2000-ActiveXServer"));
    EXPECT_FALSE(first.get("Interactive").value().logical());

    // The second client, python3-dbus, binds the running instance and holds it.
    QProcess second;
    second.start(QStringLiteral("/usr/bin/python3"), {clientScript(), busName_});
    second.write("hold\npid\n");
    QStringList got;
    ASSERT_TRUE(waitFor([&] {
        while (second.canReadLine()) got << QString::fromUtf8(second.readLine()).trimmed();
        return got.size() >= 2;
    })) << second.readAllStandardError().constData();
    EXPECT_EQ(got[0], QStringLiteral("held"));
    EXPECT_EQ(got[1].toLongLong(), pid);

    // A second createInstance binds the same process instead of starting another.
    {
        Result<AutomationClient> again = createInstance(QLatin1String(kMrvProgId));
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(ownerPid(), pid);
    }

    first.release();
    testing_env::settle(300);
    EXPECT_TRUE(running(pid)) << "the server ended while a client still held it";

    second.write("release\n");
    second.closeWriteChannel();
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_TRUE(waitFor([&] { return !running(pid); })) << "the server outlived its last client";
    EXPECT_TRUE(nameFreed());
}

TEST_F(MarovelionProcessTest, RequestsThroughGdbusAndPythonAnswerLogAndShowBoxes) {
    answer({"button 1"});
    AutomationClient app = create();
    ASSERT_FALSE(app.isNull());
    const QString dbk = platform::fs::windowsPath(dbk_) + u'\\';
    QString sys = dbk;
    sys.replace(QStringLiteral("DBK"), QStringLiteral("SYS"));

    EXPECT_EQ(gdbus("GetSystemInfo", 0, "[<' dbk-pfad '>]"),
              QStringLiteral("(<'%1'>,)").arg(QString(dbk).replace("\\", "\\\\")));
    EXPECT_EQ(gdbus("GETSYSTEMINFO", 0, "[<'SYS-Pfad'>]"),
              QStringLiteral("(<'%1'>,)").arg(QString(sys).replace("\\", "\\\\")));
    EXPECT_EQ(gdbus("getsysteminfo", 0, "[<'LaufWerk'>]"), QStringLiteral("(<'Z:'>,)"));
    EXPECT_EQ(gdbus("GetSystemInfo", 0, "[<'Gibt es nicht'>]"), QStringLiteral("(<''>,)"));
    EXPECT_EQ(gdbus("ShowMessage", 0, "[<'info'>, <'Zwei|Zeilen'>]"), QStringLiteral("(<('nothing', '')>,)"));

    const QStringList answers = python({
        "/ OPENVDKSDB 0",
        "/ OpenVDKSDB 0",
        "/ CODEVDKSTOMRV 0 s:\\s1130\\s",
        "/ CLOSEVDKSDB 0",
        "/ CLOSEVDKSDB 0",
        "/ CodeArcInfoToMrv 0 s:wa",
        "/ CODESTADTBAUTOMRV 0 s:11",
        "/ GETVDKSFIELD 0 s:EBENE s:1130",
        "/ NoSuchRequest 0",
        "/ GETSYSTEMINFO 0 i:5",
        "/ GETSYSTEMINFO 0 s:A s:B",
        "/ CREATEDB 0 s:KUNDE.DBF s:NAME-C-20-0;SEIT-D-8-0;AKTIV-L-1-0",
        "/ OPENDB 0 s:KUNDE.DBF",
        "$13 APPEND 0",
        "$13 FIELDPUT 0 s:SEIT s:24.12.2026",
        "$13 FIELDPUT 0 s:AKTIV s:1",
        "$13 FIELDGET 0 s:SEIT",
        "$13 FIELDGET 0 s:aktiv",
        "$13 COMMIT 0",
        "$13 CLOSE 0",
        "/ Name 1",
    });
    const QStringList expected = {
        "1",     "0",          "01130",      "1",          "0",    "01130", "",
        "11",    "(nothing,)", "(nothing,)", "(nothing,)", "1",    "path:", "true",
        "path:", "path:",      "24.12.2026", "1",          "true", "true",  "Marovelion2000-ActiveXServer",
    };
    ASSERT_EQ(answers.size(), expected.size()) << qPrintable(answers.join(u'|'));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (expected[i] == QLatin1String("path:"))
            EXPECT_TRUE(answers[i].startsWith("path:/")) << i << ": " << qPrintable(answers[i]);
        else
            EXPECT_EQ(answers[i], expected[i]) << "line " << i + 1;
    }
    EXPECT_EQ(answers[12], answers[14]) << "FIELDPUT answers the table object itself";

    // The box went through the window layer's seam, ownerless, topmost, with an information icon.
    const QStringList shown = boxesBesidesTheCadCheck();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("messagebox\tKorvalin Marovelion 5\tZwei\\r\\nZeilen\t50040\t0"));

    // Still running after the malformed calls; the log holds each request's line.
    EXPECT_EQ(app.call("GetSystemInfo", "laufwerk").value().text(), QStringLiteral("Z:"));
    const QStringList log = logText().split(u'\n');
    auto logged = [&log](const QString& text) {
        return std::any_of(log.begin(), log.end(),
                           [&](const QString& l) { return QString(l).remove(u'\r').endsWith(u'\t' + text); });
    };
    for (const QString& line : {
             QStringLiteral("ActiveX-Anfrage: GetSystemInfo DBK-PFAD"),
             QStringLiteral("ActiveX-Anfrage: GetSystemInfo SYS-PFAD"),
             QStringLiteral("ActiveX-Anfrage: GetSystemInfo LAUFWERK"),
             QStringLiteral("ActiveX-Anfrage: ShowMessage info Zwei|Zeilen"),
             QStringLiteral("ActiveX-Anfrage: OpenVDKSDB"),
             QStringLiteral("ActiveX-Anfrage: CodeVDKSToMrv  1130 "),
             QStringLiteral("ActiveX-Anfrage: CloseVDKSDB"),
             QStringLiteral("ActiveX-Anfrage: CodeArcInfoToMrv wa"),
             QStringLiteral("ActiveX-Anfrage: CodeStadtbauToMrv 11"),
             QStringLiteral("ActiveX-Anfrage: GetVDKSField EBENE 1130"),
         })
        EXPECT_TRUE(logged(line)) << qPrintable(line) << "\n" << qPrintable(log.join(u'\n'));
    EXPECT_TRUE(logText().contains(QStringLiteral("ActiveX-Anfrage fehlerhaft: NoSuchRequest")));
    EXPECT_FALSE(logText().contains(QStringLiteral("CreateDB"), Qt::CaseInsensitive));
    EXPECT_FALSE(logText().contains(QStringLiteral("OpenDB"), Qt::CaseInsensitive));
    EXPECT_TRUE(app.call("Quit").ok());
}

TEST_F(MarovelionProcessTest, QuitThroughAutomationEndsTheProgramAndRestoresTheForegroundLock) {
    ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, kDesktop, "ForegroundLockTimeout", 200000), reg::kSuccess);
    AutomationClient app = create();
    ASSERT_FALSE(app.isNull());
    const qint64 pid = ownerPid();
    auto timeout = [] { return dword(kDesktop, QStringLiteral("ForegroundLockTimeout")); };
    EXPECT_EQ(timeout(), 0u);
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_TRUE(waitFor([&] { return !running(pid); }));
    EXPECT_EQ(timeout(), 200000u);
}

// QUIT from another client while one of Marovelion's boxes is open: the program's loops end as
// QUIT ends them, the box closes as one closed without a choice, the caller that waits for the
// box's member gets its answer, and the program ends with 0 (under the sanitizer run a use of
// freed memory on the way out would end it otherwise).
TEST_F(MarovelionProcessTest, AQuitFromInsideABoxEndsTheProgramAndAnswersTheWaitingCaller) {
    struct QuitCase {
        const char* name;
        QStringList calls;  // lines of mrv_test_client.py, the last one's box held open
        const char* box;    // its caption
    };
    const std::vector<QuitCase> cases = {
        {"SHOWMESSAGE", {"/ SHOWMESSAGE 0 s:INFO s:Hallo"}, "Korvalin Marovelion 5"},
        {"SHOWMESSAGE_unknown_type", {"/ SHOWMESSAGE 0 s:GIBTS s:Hallo"}, "Programmfehler"},
        {"IMPORTPOINTSFROMDB_without_program", {"/ IMPORTPOINTSFROMDB 0"}, "Korvalin Marovelion 5 Punktimport"},
        {"SHOWMEMORY_of_the_shell", {"/ APPLICATIONWINDOW 1", "$1 SHOWMEMORY 0"}, "Speicherinformationen"},
    };
    // The start's two boxes that tell that no CAD program is installed are answered; the next
    // one stays open until the program quits.
    answer({"button 1", "button 1", "hold"});
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(nameFreed());
        QFile::remove(record_);
        program_ = std::make_unique<QProcess>();
        program_->setWorkingDirectory(dbk_);
        program_->setProcessChannelMode(QProcess::MergedChannels);
        program_->start(programFile_, {QStringLiteral("/Automation")});
        ASSERT_TRUE(program_->waitForStarted());
        harness_.adopt(program_->processId());
        ASSERT_TRUE(waitFor([this] { return nameOwned(); }));
        // The start is over once the shell is there; it showed the two boxes of the CAD check.
        ASSERT_TRUE(waitFor([this] {
            const QString shell = gdbus("APPLICATIONWINDOW", 1, "[]");
            return !shell.isEmpty() && !shell.contains(QLatin1String("nothing"));
        }));
        ASSERT_EQ(boxes().size(), 2) << qPrintable(readTextFile(record_));
        // The caller waits for its answer while the box is open.
        QProcess caller;
        caller.start(QStringLiteral("/usr/bin/python3"), {clientScript(), busName_});
        ASSERT_TRUE(caller.waitForStarted());
        caller.write((c.calls.join(u'\n') + u'\n').toUtf8());
        caller.closeWriteChannel();
        const QString shown = QStringLiteral("messagebox\t") + QLatin1String(c.box) + u'\t';
        ASSERT_TRUE(waitFor([&] { return readTextFile(record_).contains(shown); }))
            << qPrintable(readTextFile(record_));
        EXPECT_EQ(caller.state(), QProcess::Running);
        int rc = -1;
        testing_env::gdbusInvoke(busName_, QStringLiteral("/"), QStringLiteral("QUIT"), 0, QStringLiteral("[]"), &rc);
        EXPECT_EQ(rc, 0);
        ASSERT_TRUE(testing_env::processEnded(*program_)) << "the program did not end";
        const QString output = QString::fromLocal8Bit(program_->readAll());
        EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit) << qPrintable(output);
        EXPECT_EQ(program_->exitCode(), 0) << qPrintable(output);
        ASSERT_TRUE(testing_env::processEnded(caller)) << "the caller still waits";
        const QStringList answers = QString::fromUtf8(caller.readAllStandardOutput()).trimmed().split(u'\n');
        ASSERT_EQ(answers.size(), c.calls.size()) << qPrintable(caller.readAllStandardError());
        for (const QString& a : answers) EXPECT_FALSE(a.startsWith(QLatin1String("error:"))) << qPrintable(a);
        EXPECT_TRUE(nameFreed());
    }
}

// --- The whole program on a demo installation ----------------------------------------------

// KVFSServ as far as Marovelion's quit reaches it: a running instance that counts its QUIT.
class FakeDesignationServer : public AutomationObject {
public:
    FakeDesignationServer() {
        addMethod(
            QStringLiteral("QUIT"),
            [this](CallContext&) -> Result<Variant> {
                ++quits;
                return Variant();
            },
            0, 0);
    }
    int quits = 0;
};

class MarovelionDemoTest : public MarovelionProcessTest {
protected:
    void SetUp() override {
        MarovelionProcessTest::SetUp();
        if (HasFatalFailure()) return;
        // The simulator under a ProgID and channel scope of this test alone.
        scope_ = QStringLiteral("T%1").arg(QCoreApplication::applicationPid());
        qputenv("KORVALIN_DDE_SCOPE", scope_.toLower().toLatin1());
        demo_ = testing_env::scratchDir() + QStringLiteral("/demo");
        acadLog_ = testing_env::scratchDir() + QStringLiteral("/acad-answers.log");
        QProcess layout;
        layout.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVALIN_INSTALL_TEST_VARIANT"), QStringLiteral("1"));
        layout.setProcessEnvironment(environment);
        layout.start(QStringLiteral("/bin/bash"),
                     {testing_env::sourceDir() + QStringLiteral("/scripts/demo_install.sh"), testing_env::binaryDir(),
                      demo_, QStringLiteral("--progid"), QStringLiteral("AutoCAD.Application.") + scope_,
                      QStringLiteral("--answer-log"), acadLog_});
        ASSERT_TRUE(layout.waitForFinished(240000));
        ASSERT_EQ(layout.exitCode(), 0) << layout.readAll().constData();
        dbk_ = demo_ + QStringLiteral("/DBK");
        programFile_ = dbk_ + QStringLiteral("/Marovelion");
        qunsetenv("LD_LIBRARY_PATH");  // the installed program finds its libraries beside itself

        const QString ini = platform::fs::windowsPath(dbk_ + QStringLiteral("/Korvalin.INI"));
        ASSERT_TRUE(platform::ini::writeString(ini, "System", "Logging", "1").ok());
        ASSERT_TRUE(platform::ini::writeString(ini, "System", "ACADVERSION", scope_).ok());

        const QString extras = kRoot + QStringLiteral("\\Extras");
        // Saved preferences (their leading value written), so that their numbers count over the
        // shipped settings file's, for the preferences page and the program alike.
        ASSERT_EQ(reg::setString(reg::Root::CurrentUser, extras, "Allgemein-EditFont", "1"), reg::kSuccess);
        for (const char* name :
             {"Allgemein-Beenden_Bestätigen", "Allgemein-Größe_Merken", "Allgemein-ACADEnde_Bestätigen"})
            ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, extras, QString::fromUtf8(name), 1), reg::kSuccess);
        // A window stored too small and partly off the screen.
        const QString fenster = kRoot + QStringLiteral("\\Fenster");
        ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, fenster, "Breite", 300), reg::kSuccess);
        ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, fenster, "Hoehe", 200), reg::kSuccess);
        ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, fenster, "X", quint32(-40)), reg::kSuccess);
        ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, fenster, "Y", quint32(-5)), reg::kSuccess);
        for (int i = 1; i <= 5; ++i)
            ASSERT_EQ(reg::setString(reg::Root::CurrentUser, kRoot + QStringLiteral("\\Projekte"), QString::number(i),
                                     recent(i)),
                      reg::kSuccess);
        ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, kDesktop, "ForegroundLockTimeout", 150000), reg::kSuccess);
    }

    void TearDown() override {
        for (const QStringList& line : acadLines(QStringLiteral("START"))) harness_.adopt(line.value(3).toLongLong());
        qunsetenv("KORVALIN_DDE_SCOPE");
        MarovelionProcessTest::TearDown();
    }

    static QString recent(int i) { return QStringLiteral("Plan %1 Süd").arg(QChar(u'A' + i - 1)); }

    // The simulator's answer log, split into fields.
    QList<QStringList> acadLines(const QString& event = {}) const {
        QList<QStringList> out;
        for (const QString& l : readTextFile(acadLog_).split(u'\n', Qt::SkipEmptyParts))
            if (event.isEmpty() || l.section(u'\t', 0, 0) == event) out << l.split(u'\t');
        return out;
    }
    // The CAD program's product text as its registry names it.
    QString productName() const {
        reg::QueriedValue cur, product;
        const QString key = QStringLiteral("Software\\Autodesk\\AutoCAD\\R15.0");
        if (reg::queryValue(reg::Root::LocalMachine, key, "CurVer", &cur) != reg::kSuccess) return {};
        reg::QueriedValue release;
        const QString productKey = key + u'\\' + reg::textOf(cur.data);
        if (reg::queryValue(reg::Root::LocalMachine, productKey, "ProductName", &product) != reg::kSuccess ||
            reg::queryValue(reg::Root::LocalMachine, productKey, "Release", &release) != reg::kSuccess)
            return {};
        return reg::textOf(product.data) + QStringLiteral(", Release ") + reg::textOf(release.data);
    }

    // Starts the program and binds it once the shell is up: shown, and given to the
    // application object (calls can be served inside the start-up's waits, before that).
    AutomationClient startAndBind() {
        startProgram();
        EXPECT_TRUE(waitFor([&] { return nameOwned() || program_->state() == QProcess::NotRunning; }, 60000));
        Result<AutomationClient> app = bindRunning(QLatin1String(kMrvProgId));
        EXPECT_TRUE(app.ok()) << qPrintable(app.message());
        if (!app.ok()) return {};
        const bool up = waitFor(
            [&] {
                return fields(state(app.value()), "visible") == QStringList{"1"} &&
                       app->get("APPLICATIONWINDOW").value().isObject();
            },
            120000);
        EXPECT_TRUE(up) << "the shell did not come up";
        return app.value();
    }
    QStringList state(const AutomationClient& app) { return app.get("KVTESTSHELLSTATE").value().text().split(u'\n'); }
    static QStringList fields(const QStringList& state, const QString& kind) {
        QStringList out;
        for (const QString& l : state)
            if (l.section(u'\t', 0, 0) == kind) out << l.section(u'\t', 1);
        return out;
    }
    // The exit command through the shell's automation object, from python3-dbus.
    void closeShell() {
        const QStringList answers = python({"/ APPLICATIONWINDOW 1", "$1 AUSIS 0"});
        ASSERT_EQ(answers.size(), 2);
        EXPECT_TRUE(answers[0].startsWith(QStringLiteral("path:/"))) << qPrintable(answers[0]);
    }
    QList<quint32> savedGeometry() {
        const QString fenster = kRoot + QStringLiteral("\\Fenster");
        return {dword(fenster, "X"), dword(fenster, "Y"), dword(fenster, "Breite"), dword(fenster, "Hoehe")};
    }

    QString scope_, demo_, acadLog_;
};

TEST_F(MarovelionDemoTest, StartUpRunsItsStagesInOrderAndBringsUpTheShell) {
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    const QStringList shell = state(app);
    const QString dbk = platform::fs::windowsPath(dbk_).toUpper() + u'\\';

    // The program log: directories, the CAD start, then the start lines.
    const QStringList log = logLines();
    const QStringList order = {
        QStringLiteral("Setze Verzeichnisvariable gcDBKPath: ") + dbk,
        QStringLiteral("Starte AutoCAD... -Arbeitsverzeichnis: ") + dbk,
        QStringLiteral("Starte AutoCAD.Application.") + scope_,
        QStringLiteral("Start..."),
        QStringLiteral("Arbeitsverzeichnis: ") + dbk + QStringLiteral(" Aktuelles Verzeichnis: ") + dbk.chopped(1),
    };
    qsizetype at = -1;
    for (const QString& expected : order) {
        const auto it = std::find_if(log.begin() + (at + 1), log.end(),
                                     [&](const QString& l) { return l.startsWith(expected, Qt::CaseInsensitive); });
        ASSERT_NE(it, log.end()) << qPrintable(expected) << " after line " << at << "\n" << qPrintable(log.join(u'\n'));
        at = it - log.begin();
    }

    // The simulator was started for us; a fresh profile lacks the installation's support
    // path, so it was told so, quit and started again; then it got the add-on's start
    // commands in their order.
    QStringList events;
    for (const QStringList& l : acadLines())
        if (l.value(0) == QLatin1String("START") || l.value(0) == QLatin1String("QUIT")) events << l.value(0);
    EXPECT_EQ(events, (QStringList{"START", "QUIT", "START"}));
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().value(0).section(u'\t', 0, 1), QStringLiteral("messagebox\tAutoCAD Support-Pfad"));
    QStringList commands;
    for (const QStringList& l : acadLines(QStringLiteral("COMMAND"))) commands << l.value(1);
    const QStringList expectedCommands = {
        QStringLiteral("(arxload \"objectdcl.arx\") "),
        QStringLiteral("(vl-load-all \"marovelion.vlx\") "),
        QStringLiteral("(C:MENUINIT) "),
    };
    EXPECT_EQ(commands, expectedCommands);

    // The shell: caption, the stored geometry raised to the minimum, the status bar.
    EXPECT_EQ(fields(shell, "caption"), QStringList{"Korvalin Marovelion 5 Manager"});
    EXPECT_EQ(fields(shell, "visible"), QStringList{"1"});
    EXPECT_EQ(fields(shell, "geometry"), QStringList{"0\t0\t640\t480"});
    const QStringList status = fields(shell, "status");
    EXPECT_TRUE(status.contains(QStringLiteral("PERMANENT\tKorvalin Marovelion 5 Manager")))
        << qPrintable(status.join(u'|'));
    EXPECT_TRUE(status.contains(QStringLiteral("MAPVERSION\tCAD: ") + productName())) << qPrintable(status.join(u'|'));
    const QString version = readTextFile(demo_ + QStringLiteral("/SYS/VERSION.DAT")).left(50).trimmed();
    ASSERT_FALSE(version.isEmpty());
    EXPECT_TRUE(status.contains(QStringLiteral("KVVERSION\t") + version)) << qPrintable(status.join(u'|'));

    // "&Datei": the project items, the five recent projects between two separators, "&Beenden".
    QStringList datei;
    for (const QString& item : fields(shell, "datei")) datei << item.section(u'\t', 0, 2);
    QStringList expectedDatei = {"7716", "7717", "7718", "7719", "sep"};
    for (int i = 1; i <= 5; ++i)
        expectedDatei << QStringLiteral("%1\t&%2 %3\tOPENPROJECT%2").arg(i + 1).arg(i).arg(recent(i));
    expectedDatei << "sep";
    for (QString& d : datei)
        if (d.startsWith(QLatin1String("77"))) d = d.section(u'\t', 0, 0);
    expectedDatei << "7721";
    EXPECT_EQ(datei, expectedDatei);
    EXPECT_TRUE(fields(shell, "item").contains(QStringLiteral("AUTOCADANZEIGEN\t0")));

    // The welcome window is gone, the project explorer is open, the lock time-out is 0.
    for (const QString& w : fields(shell, "window"))
        EXPECT_FALSE(w.startsWith(QLatin1String("wdtaWelcome")) && w.endsWith(QLatin1String("\t1"))) << qPrintable(w);
    Result<AutomationClient> shellObject = AutomationClient::fromVariant(app.get("APPLICATIONWINDOW").value());
    ASSERT_TRUE(shellObject.ok()) << qPrintable(shellObject.message());
    AutomationClient window = shellObject.value();
    EXPECT_GT(window.get("NPROJEKTLADEN").value().integer(), 0);
    EXPECT_EQ(window.get("AKTIVESPROJEKT").value().text(), QString());
    EXPECT_EQ(dword(kDesktop, "ForegroundLockTimeout"), 0u);
    static_cast<void>(app.call("KVTESTSCREENSHOT", "marovelion-demo-shell"));

    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
    EXPECT_EQ(dword(kDesktop, "ForegroundLockTimeout"), 150000u);
}

// The demo lays out what its menus open: a text of its own for each law of "Gesetzestexte" in
// SYS, in the form the help window reads (a page it opens on), and the terms of use in DBK that
// "Lizenzbestimmungen" shows.
TEST_F(MarovelionDemoTest, TheDemoCarriesWhatItsLawAndLicenceMenusOpen) {
    const QString sys = platform::fs::windowsPath(demo_ + QStringLiteral("/SYS")) + QStringLiteral("\\");
    for (const LawText& law : LawTexts()) {
        SCOPED_TRACE(law.command.toStdString());
        ASSERT_TRUE(HelpFileThere(sys + law.chm));
        const platform::Result<QString> native = platform::fs::nativePath(sys + law.chm);
        ASSERT_TRUE(native);
        const std::unique_ptr<HelpSource> text = HelpSource::open(*native);
        ASSERT_TRUE(text);
        ASSERT_FALSE(text->defaultPage().isEmpty());
        EXPECT_TRUE(QString::fromUtf8(text->read(text->defaultPage())).contains(QStringLiteral("Kurztext der Demo")));
    }
    QFile licence(dbk_ + QStringLiteral("/LIZENZ.TXT"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(LicenceText(licence.readAll()).contains(QStringLiteral("Lizenzbestimmungen")));
}

TEST_F(MarovelionDemoTest, StartObjVwFromPythonOpensTheCatalogueAtTheCodeAndPage) {
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    const auto control = [&](const char* name) {
        return app.call("KVTESTCONTROL", QStringLiteral("wdtaObjVerw"), QString::fromLatin1(name)).value().text();
    };
    ASSERT_TRUE(app.call("KVTESTSETGEOMETRY", 0, 0, 1180, 820).ok());
    QStringList answers = python({"/ STARTOBJVW 0 s:01130 s:SBL"});
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers[0].startsWith(QStringLiteral("path:/"))) << qPrintable(answers[0]);
    EXPECT_EQ(control("CODE_NR").trimmed(), QStringLiteral("01130"));
    EXPECT_EQ(control("TABOBJVERW"), QStringLiteral("Symbol"));
    EXPECT_TRUE(control("TVFESTSETZ").startsWith(QStringLiteral("01130 Allgemeine Wohngebiete")))
        << qPrintable(control("TVFESTSETZ"));
    EXPECT_EQ(fields(state(app), "message").value(0).left(9), QStringLiteral("Ich habe "))
        << qPrintable(state(app).join(u'|'));
    static_cast<void>(app.call("KVTESTSCREENSHOT", "marovelion-demo-catalogue"));
    ASSERT_TRUE(
        app.call("KVTESTDRIVE", QStringLiteral("wdtaObjVerw"), QStringLiteral("click PBABBRUCH")).value().logical());

    // A code that is only the beginning of one opens at the first designation.
    answers = python({"/ STARTOBJVW 0 s:0113"});
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(control("CODE_NR").trimmed(), QStringLiteral("01000"));
    EXPECT_EQ(control("TABOBJVERW"), QStringLiteral("Topologie"));
    const QStringList log = logLines();
    const auto lines = [&log](const QString& text) {
        return std::count_if(log.begin(), log.end(), [&text](const QString& l) { return l.endsWith(text); });
    };
    EXPECT_EQ(lines(QStringLiteral("Objektverwaltung öffnen (Objektverwaltung [Standard]) Daten gelesen")), 2);
    EXPECT_EQ(lines(QStringLiteral("Objektverwaltung schliessen (Objektverwaltung [Standard])")), 1);
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
}

TEST_F(MarovelionDemoTest, ADesignationIsCreatedDrawnExportedDeletedAndImportedAgain) {
    const QString archive = platform::fs::windowsPath(testing_env::scratchDir()) + QStringLiteral("\\99001.FED");
    // The start's note on the support path, the code question of "Neu...", the export's file and
    // its report, the delete question, the import's file.
    answer({"button 1", "dialog set SLEEINGABE 99001 | click PBOk", "file " + archive, "button 1", "button 6",
            "file " + archive});
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    const auto drive = [&](const QString& steps) {
        return app.call("KVTESTDRIVE", QStringLiteral("wdtaObjVerw"), steps).value().logical();
    };
    const auto control = [&](const char* name) {
        return app.call("KVTESTCONTROL", QStringLiteral("wdtaObjVerw"), QString::fromLatin1(name)).value().text();
    };
    // The designation 99001 as the catalogue table on disk holds it: its kind, or "" when none.
    const auto onDisk = [&]() -> QString {
        auto t = platform::xbase::Table::open(dbk_ + QStringLiteral("/KVNT0000.DBF"));
        EXPECT_TRUE(t.ok());
        if (!t.ok()) return QStringLiteral("<no table>");
        QString found;
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip())
            if (!(*t)->deleted() &&
                (*t)->fieldGet(QStringLiteral("CODE_NR"))->textValue().trimmed() == QLatin1String("99001"))
                found += QStringLiteral("%1;").arg((*t)->fieldGet(QStringLiteral("FLAECHE"))->numberValue());
        return found;
    };
    ASSERT_EQ(python({"/ STARTOBJVW 0 s:01130 s:ART"}).size(), 1);
    ASSERT_TRUE(drive(QStringLiteral("click PBNEU")));
    EXPECT_EQ(control("CODE_NR").trimmed(), QStringLiteral("99001"));
    const QString kind = onDisk();
    ASSERT_FALSE(kind.isEmpty());
    EXPECT_EQ(kind.count(u';'), 1);

    const qsizetype before = acadLines(QStringLiteral("COMMAND")).size();
    ASSERT_TRUE(drive(QStringLiteral("click PBDRAW")));
    const QList<QStringList> sent = acadLines(QStringLiteral("COMMAND")).mid(before);
    ASSERT_EQ(sent.size(), 1);
    const QStringList words = {QStringLiteral(""), QStringLiteral("kv-fläche "), QStringLiteral("kv-markierung "),
                               QStringLiteral("kv-punkt ")};
    const int flaeche = kind.chopped(1).toInt();
    EXPECT_EQ(sent[0].value(1), (flaeche >= 1 && flaeche <= 3 ? words[flaeche] : QString()) + QStringLiteral("99001 "));

    ASSERT_TRUE(drive(QStringLiteral("action mnuObjVerw_20035")));
    ASSERT_TRUE(QFileInfo::exists(testing_env::scratchDir() + QStringLiteral("/99001.FED")));
    ASSERT_TRUE(drive(QStringLiteral("click PBLOESCHEN")));
    EXPECT_EQ(onDisk(), QString());
    ASSERT_TRUE(drive(QStringLiteral("action mnuObjVerw_20036")));
    EXPECT_EQ(onDisk(), kind) << qPrintable(boxes().join(u'|'));
    EXPECT_EQ(control("CODE_NR").trimmed(), QStringLiteral("99001"));
    const QStringList shown = boxesBesidesTheCadCheck();
    EXPECT_EQ(shown.filter(QStringLiteral("Ich habe die Festsetzung in die Datei ")).size(), 1)
        << qPrintable(shown.join(u'|'));
    EXPECT_EQ(shown.filter(QStringLiteral("Korvalin Marovelion 5 Objekt löschen")).size(), 1)
        << qPrintable(shown.join(u'|'));
    ASSERT_TRUE(drive(QStringLiteral("click PBABBRUCH")));
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
}

// The tabs of the catalogue window for one designation of each kind of the shipped catalogue:
// the once-a-second check colours a tab green where its page applies and red where it does not.
TEST_F(MarovelionDemoTest, TheCatalogueTabsAreGreenWhereTheirPageApplies) {
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    ASSERT_TRUE(app.call("KVTESTSETGEOMETRY", 0, 0, 1180, 820).ok());
    const auto images = [&] {
        return app.call("KVTESTCONTROL", QStringLiteral("wdtaObjVerw"), QStringLiteral("TABOBJVERW/images"))
            .value()
            .text();
    };
    // The eleven tabs in their order: kind, area display, linear, symbol, hatch, edge signature,
    // offset polyline, wide/narrow, edge signature with polyline, layer, legend and balance.
    const struct {
        const char* code;
        const char* kind;
        const char* expected;  // 1 red, 2 green, per tab
    } cases[] = {
        {"01130", "area HA_FL", "22112111122"},
        {"06340", "line MARK10", "21211111122"},
        {"02001", "point", "21121111122"},
    };
    for (const auto& c : cases) {
        const QStringList answers =
            python({QStringLiteral("/ STARTOBJVW 0 s:%1 s:ART").arg(QString::fromLatin1(c.code))});
        ASSERT_EQ(answers.size(), 1);
        QString shown;
        // The check runs once a second after the window has opened.
        waitFor([&] {
            const QStringList tabs = images().split(u'\n');
            shown.clear();
            for (const QString& t : tabs) shown += t.section(u'=', -1);
            return shown == QLatin1String(c.expected);
        });
        EXPECT_EQ(shown, QString::fromLatin1(c.expected)) << c.kind << "\n" << qPrintable(images());
        static_cast<void>(app.call(
            "KVTESTSCREENSHOT", QStringLiteral("marovelion-demo-catalogue-tabs-%1").arg(QString::fromLatin1(c.code))));
        ASSERT_TRUE(app.call("KVTESTDRIVE", QStringLiteral("wdtaObjVerw"), QStringLiteral("click PBABBRUCH"))
                        .value()
                        .logical());
    }
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
}

TEST_F(MarovelionDemoTest, AProjectIsCreatedListedAndDeletedEndToEnd) {
    // New projects below the demo; the delete dialog picks "Nord" and confirms.
    const QString base = platform::fs::windowsPath(demo_) + QStringLiteral("\\Projekte\\");
    ASSERT_EQ(reg::setString(reg::Root::CurrentUser, kRoot + QStringLiteral("\\Extras"), "PROJEKT_PFAD", base),
              reg::kSuccess);
    answer({"button 1", "dialog pick LV_PROJEKTE Nord | click PB_OK", "button 6"});
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    // The start made the register and shows it: empty, with the explorer open.
    ASSERT_TRUE(QFile::exists(dbk_ + QStringLiteral("/PROJEKTE.FPT")));
    for (const char* name : {"Nordost", "Nord"}) {
        ASSERT_TRUE(app.call("KVTESTDRIVE", QString(), QStringLiteral("menu 7717")).value().logical());
        QStringList steps{QStringLiteral("set SLE_NEU ") + QString::fromLatin1(name)};
        for (int page = 1; page <= 7; ++page) steps << QStringLiteral("click PB_WEITER");
        steps << QStringLiteral("set MLE_INFO Gebiet ") + QString::fromLatin1(name)
              << QStringLiteral("click PB_FERTIG");
        EXPECT_TRUE(app.call("KVTESTDRIVE", QStringLiteral("WDTAPROJEKTNEU"), steps.join(u'\n')).value().logical())
            << name;
    }
    const auto visibleProjects = [&] {
        QStringList names;
        auto t = platform::xbase::Table::open(dbk_ + QStringLiteral("/PROJEKTE.DBF"));
        EXPECT_TRUE(t.ok());
        if (!t.ok()) return names;
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip())
            if (!(*t)->deleted())
                names << QStringLiteral("%1 %2")
                             .arg((*t)->fieldGet(QStringLiteral("P_NR"))->numberValue())
                             .arg((*t)->fieldGet(QStringLiteral("P_NAME"))->textValue().trimmed());
        return names;
    };
    EXPECT_EQ(visibleProjects(), (QStringList{"1000 Nordost", "1001 Nord"}));
    EXPECT_TRUE(QFileInfo(demo_ + QStringLiteral("/Projekte/Nord/MULTIMEDIA")).isDir());
    EXPECT_TRUE(fields(state(app), "window").filter(QStringLiteral("WDTAPROJEKTNEU")).isEmpty());

    // The delete dialog from the shell's menu: "Nord" goes, "Nordost" stays, the directories too.
    // An open project is not deleted: the window the wizard opened last, Nord's, closes first.
    ASSERT_TRUE(app.call("KVTESTDRIVE", QString(), QStringLiteral("menu 7719")).value().logical());
    ASSERT_TRUE(app.call("KVTESTDRIVE", QString(), QStringLiteral("menu 7718")).value().logical());
    EXPECT_EQ(visibleProjects(), QStringList{"1000 Nordost"});
    EXPECT_TRUE(QFileInfo(demo_ + QStringLiteral("/Projekte/Nord/CAD")).isDir());
    const QStringList shown = boxesBesidesTheCadCheck();
    EXPECT_TRUE(shown.contains(
        QStringLiteral("messagebox\tProjekt löschen\tWollen Sie das Projekt Nord wirklich löschen?\t34\t1")))
        << qPrintable(shown.join(u'|'));
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
}

// The typical request of the AutoCAD side from python3-dbus: the project opened by the wizard
// is the active document; its result table is created, filled, numbered, walked, read and
// closed, and the balance window shows it.
TEST_F(MarovelionDemoTest, TheActiveProjectTakesABalanceFromPythonAndShowsIt) {
    const QString base = platform::fs::windowsPath(demo_) + QStringLiteral("\\Projekte\\");
    ASSERT_EQ(reg::setString(reg::Root::CurrentUser, kRoot + QStringLiteral("\\Extras"), "PROJEKT_PFAD", base),
              reg::kSuccess);
    answer({"button 1"});
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    ASSERT_TRUE(app.call("KVTESTDRIVE", QString(), QStringLiteral("menu 7717")).value().logical());
    QStringList steps{QStringLiteral("set SLE_NEU Nord")};
    for (int page = 1; page <= 7; ++page) steps << QStringLiteral("click PB_WEITER");
    steps << QStringLiteral("click PB_FERTIG");
    ASSERT_TRUE(app.call("KVTESTDRIVE", QStringLiteral("WDTAPROJEKTNEU"), steps.join(u'\n')).value().logical());

    const QStringList answers = python({
        "/ APPLICATIONWINDOW 1",
        "$1 ACTIVEDOCUMENT 1",
        "$2 TestString 1",
        "$2 S_PFAD 1",
        "$2 CreateDB 0 s:Plan1 s:2 s:FL",
        "$2 WriteDB 0 s:2020 s:Gewerbe i:300 s:A2",
        "$2 WriteDB 0 s:1010 s:Wohnen i:125 s:A1",
        "$2 WriteDB 0 s:1010 s:Wohnen i:130 s:A1",
        "$2 NumDB 0",
        "$2 GoTopDB 0",
        "$2 FieldGetDB 0 s:code_nr",
        "$2 SkipDB 0",
        "$2 FieldGetDB 0 s:BEZEICHN",
        "$2 GetLfdNum 0",
        "$2 CloseDB 0",
        "$2 CloseDB 0",
        "$2 ShowFlBil 0 s:Plan1",
    });
    ASSERT_EQ(answers.size(), 17) << qPrintable(answers.join(u'|'));
    EXPECT_TRUE(answers[1].startsWith(QStringLiteral("path:/"))) << qPrintable(answers[1]);
    EXPECT_EQ(answers[2], QStringLiteral("Ich bin das Projekt Nord"));
    const QStringList rest = answers.mid(4);
    EXPECT_EQ(rest, (QStringList{"1", "1", "1", "1", "2", "1", "1010", "1", "Gewerbe", "2", "1", "0", "0"}))
        << qPrintable(rest.join(u'|'));

    // The table lies in the project's attribute-data directory, one row per object.
    const Result<QString> directory = platform::fs::nativePath(answers[3]);
    ASSERT_TRUE(directory.ok()) << qPrintable(answers[3]);
    auto table = platform::xbase::Table::open(*directory + QStringLiteral("/FL_Plan1.DBF"));
    ASSERT_TRUE(table.ok()) << qPrintable(table.message());
    EXPECT_EQ((*table)->recCount().value(), 2u);
    EXPECT_FALSE(fields(state(app), "window").filter(QStringLiteral("wdtaFlBil\tBilanz\t1")).isEmpty())
        << qPrintable(state(app).join(u'\n'));
    const QString log = logText();
    for (const char* line : {"ActiveX-Anfrage: CreateDB Plan1 FL", "ActiveX-Anfrage: WriteDB 1010 Wohnen A1",
                             "ActiveX-Anfrage: NumDB()", "ActiveX-Anfrage: ShowFlBil Plan1"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    static_cast<void>(app.call("KVTESTSCREENSHOT", "marovelion-demo-balance"));
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
}

TEST_F(MarovelionDemoTest, AProjectIsExportedDeletedAndImportedAgainWithItsMemo) {
    const QString base = platform::fs::windowsPath(demo_) + QStringLiteral("\\Projekte\\");
    ASSERT_EQ(reg::setString(reg::Root::CurrentUser, kRoot + QStringLiteral("\\Extras"), "PROJEKT_PFAD", base),
              reg::kSuccess);
    const QString archive = platform::fs::windowsPath(demo_) + QStringLiteral("\\KV_PROJEKTE.PED");
    // The CAD check; the export's file and its message; the delete dialog and its question;
    // the import's file and No for the project that stayed in the register.
    answer({"button 1", QStringLiteral("file ") + archive + QStringLiteral("|1"), "button 1",
            "dialog pick LV_PROJEKTE Nord | click PB_OK", "button 6",
            QStringLiteral("file ") + archive + QStringLiteral("|1"), "button 7"});
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    for (const char* name : {"Nordost", "Nord"}) {
        ASSERT_TRUE(app.call("KVTESTDRIVE", QString(), QStringLiteral("menu 7717")).value().logical());
        QStringList steps{QStringLiteral("set SLE_NEU ") + QString::fromLatin1(name)};
        for (int page = 1; page <= 7; ++page) steps << QStringLiteral("click PB_WEITER");
        steps << QStringLiteral("set MLE_INFO Gebiet ") + QString::fromLatin1(name)
              << QStringLiteral("click PB_FERTIG");
        ASSERT_TRUE(app.call("KVTESTDRIVE", QStringLiteral("WDTAPROJEKTNEU"), steps.join(u'\n')).value().logical())
            << name;
    }
    const auto projects = [&] {
        QStringList rows;
        auto t = platform::xbase::Table::open(dbk_ + QStringLiteral("/PROJEKTE.DBF"));
        EXPECT_TRUE(t.ok());
        if (!t.ok()) return rows;
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip())
            if (!(*t)->deleted())
                rows << QStringLiteral("%1 %2 %3")
                            .arg((*t)->fieldGet(QStringLiteral("P_NR"))->numberValue())
                            .arg((*t)->fieldGet(QStringLiteral("P_NAME"))->textValue().trimmed(),
                                 (*t)->fieldGet(QStringLiteral("INFO"))->textValue());
        return rows;
    };
    // The explorer's tree shows the register's projects once its timer has seen the change.
    const auto drive = [&](const QString& steps) {
        return app.call("KVTESTDRIVE", QStringLiteral("PROJEKTEXPLORER"), steps).value().logical();
    };
    const auto listed = [&](const QStringList& names) {
        return waitFor(
            [&] {
                return drive(QStringLiteral("pick PROJTREEVIEW Nord\npick PROJTREEVIEW Nordost")) ==
                       (names.size() == 2);
            },
            10000);
    };
    ASSERT_TRUE(listed({"Nord", "Nordost"}));
    ASSERT_TRUE(drive(QStringLiteral("pick PROJTREEVIEW Nordost")));
    EXPECT_FALSE(drive(QStringLiteral("pick PROJLISTVIEW Nord"))) << "a project's list is empty";
    // Back at the root, the list shows the projects.
    ASSERT_TRUE(
        drive(QStringLiteral("pick PROJTREEVIEW Korvalin Marovelion 5-Projekte\npick PROJLISTVIEW Nord\n"
                             "pick PROJLISTVIEW Nordost")));
    static_cast<void>(app.call("KVTESTSCREENSHOT", "marovelion-demo-explorer"));

    ASSERT_TRUE(app.call("KVTESTDRIVE", QStringLiteral("PROJEKTEXPLORER"), QStringLiteral("action EXPORTALLPROJECTS"))
                    .value()
                    .logical());
    ASSERT_TRUE(QFileInfo(demo_ + QStringLiteral("/KV_PROJEKTE.PED")).isFile());
    // An open project is not deleted: the window the wizard opened last, Nord's, closes first.
    ASSERT_TRUE(app.call("KVTESTDRIVE", QString(), QStringLiteral("menu 7719")).value().logical());
    ASSERT_TRUE(app.call("KVTESTDRIVE", QString(), QStringLiteral("menu 7718")).value().logical());
    EXPECT_EQ(projects(), QStringList{"1000 Nordost Gebiet Nordost"});
    ASSERT_TRUE(listed({"Nordost"}));

    ASSERT_TRUE(app.call("KVTESTDRIVE", QStringLiteral("PROJEKTEXPLORER"), QStringLiteral("action IMPORTPROJECTS"))
                    .value()
                    .logical());
    // "Nord" is back with its memo and a new number; "Nordost" was asked about and skipped.
    EXPECT_EQ(projects(), (QStringList{"1000 Nordost Gebiet Nordost", "1002 Nord Gebiet Nord"}));
    ASSERT_TRUE(listed({"Nord", "Nordost"}));
    const QStringList shown = boxesBesidesTheCadCheck();  // the record writes a backslash twice
    EXPECT_TRUE(shown.contains(
        QStringLiteral(
            "messagebox\tProjektinformationen exportieren\tIch habe die Projektinformationen in die Datei ") +
        QString(archive).replace(u'\\', QStringLiteral("\\\\")) + QStringLiteral(" exportiert.\t30\t1")))
        << qPrintable(shown.join(u'|'));
    EXPECT_EQ(
        shown.filter(QStringLiteral("\tDas Projekt Nordost ist bereits in Ihrer Projektliste enthalten. ")).size(), 1)
        << qPrintable(shown.join(u'|'));
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
}

TEST_F(MarovelionDemoTest, AnObjectProfileIsCopiedMadeCurrentExportedDeletedAndImportedAgain) {
    const QString archive = platform::fs::windowsPath(demo_) + QStringLiteral("\\Plan.OED");
    // The CAD check; the copy's name dialog; the export's file and its message; the delete
    // question; the import's file.
    answer({"button 1", "dialog set SLENAME Plan | set MLEINFO Bebauungsplan Süd | click PBOK",
            QStringLiteral("file ") + archive + QStringLiteral("|1"), "button 1", "button 6",
            QStringLiteral("file ") + archive + QStringLiteral("|1")});
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    const auto profiles = [&] {
        QStringList rows;
        auto t = platform::xbase::Table::open(dbk_ + QStringLiteral("/OBJPROF.DBF"));
        EXPECT_TRUE(t.ok());
        if (!t.ok()) return rows;
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip())
            if (!(*t)->deleted())
                rows << (*t)->fieldGet(QStringLiteral("PNAME"))->textValue().trimmed() + u' ' +
                            (*t)->fieldGet(QStringLiteral("DATEI"))->textValue().trimmed();
        return rows;
    };
    const auto currentProfile = [&] {
        reg::QueriedValue v;
        return reg::queryValue(reg::Root::CurrentUser, kRoot, "CurrentProfile", &v) == reg::kSuccess
                   ? reg::textOf(v.data)
                   : QString();
    };
    const auto drive = [&](const QString& steps) {
        return app.call("KVTESTDRIVE", QStringLiteral("WDTAOBJEKTPROFIL"), steps).value().logical();
    };
    ASSERT_TRUE(app.call("KVTESTDRIVE", QString(), QStringLiteral("menu 7725")).value().logical());
    ASSERT_TRUE(drive(QStringLiteral("pick LSTPROFILE Standard\nclick PBNEU")));
    ASSERT_EQ(profiles(), (QStringList{"Standard KVNT0000", "Plan KVNT0001"}));
    ASSERT_TRUE(QFileInfo(dbk_ + QStringLiteral("/KVNT0001.DBF")).isFile());
    ASSERT_TRUE(drive(QStringLiteral("pick LSTPROFILE Plan\nclick PBAKTUELL")));
    EXPECT_EQ(currentProfile(), QStringLiteral("Plan"));
    ASSERT_TRUE(drive(QStringLiteral("click PBEXPORT")));
    QFile written(demo_ + QStringLiteral("/Plan.OED"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(4), QByteArray("PK\x03\x04"));
    // The current profile cannot go; Standard becomes current first.
    ASSERT_TRUE(
        drive(QStringLiteral("pick LSTPROFILE Standard\nclick PBAKTUELL\npick LSTPROFILE Plan\nclick PBLOESCHEN")));
    EXPECT_EQ(currentProfile(), QStringLiteral("Standard"));
    EXPECT_EQ(profiles(), QStringList{"Standard KVNT0000"});
    EXPECT_FALSE(QFileInfo(dbk_ + QStringLiteral("/KVNT0001.DBF")).exists());
    ASSERT_TRUE(drive(QStringLiteral("click PBIMPORT")));
    const QStringList back = profiles();
    ASSERT_EQ(back.size(), 2) << qPrintable(back.join(u'|'));
    EXPECT_TRUE(back[1].startsWith(QStringLiteral("Plan KVNT"))) << qPrintable(back[1]);
    EXPECT_TRUE(QFileInfo(dbk_ + u'/' + back[1].section(u' ', 1) + QStringLiteral(".DBF")).isFile());
    const QStringList shown = boxesBesidesTheCadCheck();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("messagebox\tObjektprofil exportieren\tIch habe das Objektprofil in die Datei ") +
                       QString(archive).replace(u'\\', QStringLiteral("\\\\")) + QStringLiteral(" exportiert.\t30\t1")))
        << qPrintable(shown.join(u'|'));
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
}

struct CloseCase {
    const char* name;
    QStringList answers;     // the modal seam's answers in order
    bool declineFirst;       // the first exit question is answered No
    QList<int> placed;       // x, y, width, height the shell is given before closing
    QList<quint32> saved;    // what the close writes under "Fenster"
    bool endCad;             // the CAD question is answered Yes
    bool designationServer;  // a KVFSServ runs
};

class MarovelionCloseTest : public MarovelionDemoTest {
protected:
    void run(const CloseCase& c) {
        answer(QStringList{"button 1"} + c.answers);  // first the start's support-path notice
        FakeDesignationServer kvfs;
        std::unique_ptr<LocalServer> kvfsServer;
        if (c.designationServer) {
            kvfsServer = std::make_unique<LocalServer>(QStringList{QStringLiteral("kvfs")});
            ASSERT_TRUE(kvfsServer->registerClass(QStringLiteral("KVFSServ.Application"), &kvfs).ok());
        }
        AutomationClient app = startAndBind();
        ASSERT_FALSE(app.isNull());
        ASSERT_TRUE(app.call("KVTESTSETGEOMETRY", c.placed[0], c.placed[1], c.placed[2], c.placed[3]).ok());
        const QList<quint32> before = savedGeometry();
        const QString exitBox = QStringLiteral("messagebox\tKorvalin Marovelion 5\tDas Programm wird beendet!\t24\t1");
        const QString cadBox = QStringLiteral("messagebox\tProgrammende\tSoll ich auch ") + productName() +
                               QStringLiteral(" beenden?\t124\t1");

        if (c.declineFirst) {
            closeShell();
            EXPECT_TRUE(running(program_->processId())) << "No keeps the program running";
            // A call on the application object writes the boxes seen so far.
            EXPECT_EQ(fields(state(app), "visible"), QStringList{"1"});
            EXPECT_EQ(boxesBesidesTheCadCheck(), QStringList{exitBox});
            EXPECT_EQ(savedGeometry(), before) << "nothing is saved after No";
        }
        app.release();
        closeShell();
        EXPECT_EQ(programEnded(), 0) << "the program ends after Yes";

        QStringList expectedBoxes;
        if (c.declineFirst) expectedBoxes << exitBox;
        expectedBoxes << exitBox << cadBox;
        EXPECT_EQ(boxesBesidesTheCadCheck(), expectedBoxes);
        EXPECT_EQ(savedGeometry(), c.saved);

        // The CAD program (the one started after the support-path restart): ended or left visible.
        QList<QStringList> lines = acadLines();
        const auto lastStart =
            std::find_if(lines.rbegin(), lines.rend(), [](const QStringList& l) { return l.value(0) == "START"; });
        ASSERT_NE(lastStart, lines.rend());
        lines = lines.mid(lines.rend() - lastStart);
        bool quit = false, shown = false, raisedBeforeQuit = false;
        for (const QStringList& l : lines) {
            if (l.value(0) == QLatin1String("WINDOW") && l.value(1) == QLatin1String("maximized") && !quit)
                raisedBeforeQuit = true;
            if (l.value(0) == QLatin1String("QUIT")) quit = true;
            if (l.value(0) == QLatin1String("CALL") &&
                l.value(1).endsWith(QLatin1String(".Visible"), Qt::CaseInsensitive) &&
                l.value(2) == QLatin1String("put") && l.value(3) == QLatin1String("true"))
                shown = true;
        }
        EXPECT_EQ(quit, c.endCad);
        EXPECT_EQ(raisedBeforeQuit, c.endCad) << "the CAD window comes to the front before it is told to quit";
        EXPECT_EQ(shown, !c.endCad) << "the CAD program is left visible on No";

        // The log got its closing lines; the lock time-out is restored; KVFSServ was told.
        const QStringList log = logLines();
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log[log.size() - 2], QStringLiteral("Ende..."));
        EXPECT_EQ(log.last(), QString(50, u'*'));
        EXPECT_EQ(dword(kDesktop, "ForegroundLockTimeout"), 150000u);
        if (c.designationServer) {
            EXPECT_EQ(kvfs.quits, 1);
        }
    }
};

TEST_F(MarovelionCloseTest, NoKeepsItRunningThenYesEndsTheCadProgramAndTheDesignationServer) {
    run({"declined, then ended with the CAD program",
         {"button 7", "button 6", "button 6"},
         true,
         {-30, -12, 500, 300},
         {0, 0, 640, 480},
         true,
         true});
}

TEST_F(MarovelionCloseTest, NoToTheCadQuestionLeavesTheCadProgramVisible) {
    run({"the CAD program left visible",
         {"button 6", "button 7"},
         false,
         {40, 30, 900, 700},
         {40, 30, 900, 700},
         false,
         false});
}

// Started from another directory (a desktop menu starts it in the home folder), the program
// makes its data directory current before it touches a file: its settings there switch the log
// on, its tables are the data directory's, and nothing is made where it was started, from its
// start through its shell to its end.
TEST_F(MarovelionProcessTest, AStartFromAnotherDirectoryWorksInTheDataDirectory) {
    const QString home = testing_env::freshDir(QStringLiteral("home"));
    startProgram(home);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(dbk_ + QStringLiteral("/PROJEKTE.DBF")); }, 60000))
        << "the register was not made in the data directory";
    // The shell up means the start has run every step; then the user ends the program.
    const QString client = testing_env::sourceDir() + QStringLiteral("/app/mrv_test_client.py");
    QStringList answers;
    ASSERT_TRUE(waitFor(
        [&] {
            if (!nameOwned()) return false;
            answers = testing_env::runPython(client, {busName_}, {"/ APPLICATIONWINDOW 1"});
            return !answers.isEmpty() && answers[0].startsWith(QStringLiteral("path:/"));
        },
        120000))
        << "the shell did not come up: " << qPrintable(answers.join(u'|'));
    answers = testing_env::runPython(client, {busName_}, {"/ APPLICATIONWINDOW 1", "$1 AUSIS 0"});
    ASSERT_EQ(answers.size(), 2) << qPrintable(answers.join(u'|'));
    EXPECT_EQ(programEnded(), 0);
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Start..."))) << qPrintable(logText());
    EXPECT_TRUE(log.contains(QStringLiteral("Ende..."))) << qPrintable(logText());
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(MarovelionProcessTest, AFailedProjectTableCheckEndsTheProgramCleanly) {
    // A project table that cannot be opened: the start ends at its check.
    QFile broken(dbk_ + QStringLiteral("/PROJEKTE.DBF"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("keine Tabelle");
    broken.close();
    ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, kDesktop, "ForegroundLockTimeout", 150000), reg::kSuccess);
    startProgram();
    EXPECT_EQ(programEnded(), 0);
    EXPECT_TRUE(nameFreed());

    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Start..."))) << qPrintable(log.join(u'\n'));
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("Ende..."));
    EXPECT_EQ(log.last(), QString(50, u'*'));
    // A box that names the file and says why, then the warning beep; the table is left as it
    // was; the lock time-out restored.
    ASSERT_EQ(boxesBesidesTheCadCheck().size(), 2) << qPrintable(boxes().join(u'|'));
    EXPECT_TRUE(boxesBesidesTheCadCheck().value(0).startsWith(QLatin1String("messagebox")));
    EXPECT_TRUE(boxesBesidesTheCadCheck().value(0).contains(QLatin1String("PROJEKTE.DBF")))
        << qPrintable(boxes().join(u'|'));
    EXPECT_TRUE(boxesBesidesTheCadCheck().value(1).startsWith(QLatin1String("beep"))) << qPrintable(boxes().join(u'|'));
    EXPECT_EQ(readTextFile(dbk_ + QStringLiteral("/PROJEKTE.DBF")), QStringLiteral("keine Tabelle"));
    EXPECT_EQ(dword(kDesktop, "ForegroundLockTimeout"), 150000u);
}

}  // namespace

// On the demo with the CAD simulator: a drawing is made from the new-drawing dialog, appears
// on the drawing page with its thumbnail, is opened in the CAD program, gets a note and is
// deleted again.
TEST_F(MarovelionDemoTest, ADrawingIsMadeOpenedNotedAndDeletedOnTheDrawingPage) {
    const QString base = platform::fs::windowsPath(demo_) + QStringLiteral("\\Projekte\\");
    ASSERT_EQ(reg::setString(reg::Root::CurrentUser, kRoot + QStringLiteral("\\Extras"), "PROJEKT_PFAD", base),
              reg::kSuccess);
    ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, kRoot + QStringLiteral("\\Projektmanager\\Tabzeichnung"),
                            "Voransicht", 1),
              reg::kSuccess);
    // The CAD check; the new-drawing dialog; Yes to deleting the drawing.
    answer({"button 1", "dialog set SLE_ZEICHNUNGSNAME Plan 1 | click PB_OK", "button 6"});
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    ASSERT_TRUE(app.call("KVTESTDRIVE", QString(), QStringLiteral("menu 7717")).value().logical());
    QStringList wizard{QStringLiteral("set SLE_NEU Nord")};
    for (int page = 1; page <= 7; ++page) wizard << QStringLiteral("click PB_WEITER");
    wizard << QStringLiteral("click PB_FERTIG");
    ASSERT_TRUE(app.call("KVTESTDRIVE", QStringLiteral("WDTAPROJEKTNEU"), wizard.join(u'\n')).value().logical());
    auto drive = [&](const QString& cls, const QStringList& steps) {
        return app.call("KVTESTDRIVE", cls, steps.join(u'\n')).value().logical();
    };
    ASSERT_TRUE(drive(QStringLiteral("WDTAPM"), {QStringLiteral("tab TAB_PROJEKTE ZEICHNUNGEN")}));

    // "&Neu erstellen": the simulator saves the drawing with a preview into the drawings directory.
    ASSERT_TRUE(drive(QStringLiteral("TAB_ZEICHN"), {QStringLiteral("click PB_NEU")}));
    const QString file = demo_ + QStringLiteral("/Projekte/Nord/CAD/Plan 1.DWG");
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).isFile(); }, 20000));
    EXPECT_TRUE(readTextFile(file).startsWith(QStringLiteral("AC1015")));
    QStringList commands;
    for (const QStringList& l : acadLines(QStringLiteral("COMMAND"))) commands << l.value(1);
    EXPECT_TRUE(commands.contains(QStringLiteral("kv "))) << qPrintable(commands.join(u'|'));
    EXPECT_TRUE(commands.contains(QStringLiteral("global "))) << qPrintable(commands.join(u'|'));

    // It is listed; pressed, it shows its thumbnail; "Ö&ffnen" opens it in the CAD program.
    ASSERT_TRUE(drive(QStringLiteral("TAB_ZEICHN"),
                      {QStringLiteral("press LV_DATEIEN Plan 1.DWG"), QStringLiteral("preview OCXPREVIEW")}));
    (void)app.call("KVTESTSCREENSHOT", QStringLiteral("Zeichnungsseite"));
    // The drawing is open in the CAD program since it was made: it is brought up again, and
    // the add-on's command follows.
    const int commandsBefore = int(acadLines(QStringLiteral("COMMAND")).size());
    ASSERT_TRUE(drive(QStringLiteral("TAB_ZEICHN"), {QStringLiteral("click PB_BEARBEITEN")}));
    QStringList after;
    for (const QStringList& l : acadLines(QStringLiteral("COMMAND")).mid(commandsBefore)) after << l.value(1);
    EXPECT_EQ(after, QStringList{QStringLiteral("kv ")}) << qPrintable(boxes().join(u'|'));
    EXPECT_TRUE(logLines()
                    .filter(QStringLiteral("Öffnen von "))
                    .filter(QStringLiteral("Plan 1.DWG"), Qt::CaseInsensitive)
                    .size() == 1)
        << qPrintable(logLines().join(u'|'));

    // A general note, saved when the drawing is pressed again, is in the drawing register.
    ASSERT_TRUE(drive(QStringLiteral("TAB_ZEICHN"),
                      {QStringLiteral("click RDBGESAMT"), QStringLiteral("set ZINFO Baugrenze Nord verschoben"),
                       QStringLiteral("press LV_DATEIEN Plan 1.DWG")}));
    QStringList notes;
    {
        auto t = platform::xbase::Table::open(dbk_ + QStringLiteral("/ZEICHN.DBF"));
        ASSERT_TRUE(t.ok()) << qPrintable(t.message());
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip())
            notes << (*t)->fieldGet(QStringLiteral("Z_NAME"))->textValue().trimmed() + u':' +
                         (*t)->fieldGet(QStringLiteral("ZINFO"))->textValue();
    }
    EXPECT_TRUE(notes.contains(QStringLiteral("Plan 1.DWG:Baugrenze Nord verschoben"))) << qPrintable(notes.join(u'|'));

    // "&Löschen..." asks and deletes the file; the register keeps the notes.
    ASSERT_TRUE(drive(QStringLiteral("TAB_ZEICHN"), {QStringLiteral("member PB_LOESCHEN")}));
    EXPECT_FALSE(QFileInfo::exists(file));
    const QStringList shown = boxesBesidesTheCadCheck();
    EXPECT_TRUE(shown.filter(QStringLiteral("messagebox\tZeichnung löschen\tWollen Sie die Zeichnung\\r\\n")).size() ==
                1)
        << qPrintable(shown.join(u'|'));
    EXPECT_FALSE(drive(QStringLiteral("TAB_ZEICHN"), {QStringLiteral("press LV_DATEIEN Plan 1.DWG")}));
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
}

// The catalogue's representation pages typed into key by key, as a user types, and saved with
// "Übernehmen": what the table on disk then holds.
class CataloguePagesTypedTest : public MarovelionDemoTest {
protected:
    // A field of the designation as the catalogue table on disk holds it, trimmed.
    QString onDisk(const QString& code, const QString& field) {
        auto t = platform::xbase::Table::open(dbk_ + QStringLiteral("/KVNT0000.DBF"));
        EXPECT_TRUE(t.ok());
        if (!t.ok()) return QStringLiteral("<no table>");
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip()) {
            if ((*t)->deleted() || (*t)->fieldGet(QStringLiteral("CODE_NR"))->textValue().trimmed() != code) continue;
            const auto v = (*t)->fieldGet(field);
            if (!v) return QStringLiteral("<no field>");
            return v->isNumber() ? QString::number(v->numberValue()) : v->textValue().trimmed();
        }
        return QStringLiteral("<no row>");
    }
    bool drive(AutomationClient& app, const QString& steps) {
        return app.call("KVTESTDRIVE", QStringLiteral("wdtaObjVerw"), steps).value().logical();
    }
    QString control(AutomationClient& app, const QString& name) {
        return app.call("KVTESTCONTROL", QStringLiteral("wdtaObjVerw"), name).value().text();
    }
};

// Typed key by key: a German number is stored with its point, a letter in a number is refused
// in one box that names the field by the caption the user reads at it (on the layer page above
// the edit) and the stored value stays; the window's close asks, and its answer decides.
TEST_F(CataloguePagesTypedTest, KeysTypedIntoThePagesAreStoredAsMeantOrRefusedAloud) {
    // The start's note on the support path, the two refusals, then the close questions: No, Yes.
    answer({"button 1", "button 1", "button 1", "button 7", "button 6"});
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    ASSERT_TRUE(app.call("KVTESTSETGEOMETRY", 0, 0, 1180, 820).ok());
    const auto open = [&](const char* code, const char* tab, const QString& ready) {
        ASSERT_EQ(
            python({QStringLiteral("/ STARTOBJVW 0 s:%1 s:%2").arg(QLatin1String(code), QLatin1String(tab))}).size(),
            1);
        // The page's controls apply once its check has run.
        ASSERT_TRUE(waitFor([&] { return control(app, ready + QStringLiteral("/enabled")) == QLatin1String("1"); }));
    };
    const auto refusals = [&] {
        QStringList out;
        for (const QString& box : boxesBesidesTheCadCheck())
            if (box.section(u'\t', 1, 1) == QLatin1String("Objektverwaltung") &&
                !box.contains(QLatin1String("Soll ich die geänderten Daten speichern?")))
                out << box.section(u'\t', 2, 2);
        return out;
    };

    // The second polyline of a line designation and the parking spaces, on their sub pages.
    open("08002", "DARSTELL_LIN", QStringLiteral("RSFP1ABR"));
    ASSERT_TRUE(drive(app, "retype RSFP1ABR 2,4\nleave RSFP1ABR\nretype RSFP1BREIT 0,35\nleave RSFP1BREIT"));
    EXPECT_EQ(control(app, "RSFP1ABR"), QStringLiteral("2,4"));
    ASSERT_TRUE(waitFor([&] { return control(app, "PBSAVE/enabled") == QLatin1String("1"); }));
    ASSERT_TRUE(drive(app, "click PBSAVE"));
    EXPECT_EQ(onDisk("08002", "RSFP1ABR"), QStringLiteral("2.4"));
    EXPECT_EQ(onDisk("08002", "RSFP1BREIT"), QStringLiteral("0.35"));
    ASSERT_TRUE(drive(app, "close"));
    open("06340", "DARSTELL_LIN", QStringLiteral("ST_MINBR"));
    ASSERT_TRUE(drive(app, "retype ST_MINBR 2,4\nleave ST_MINBR\nretype ST_MAXBR x\nleave ST_MAXBR"));
    EXPECT_EQ(control(app, "ST_MAXBR"), QStringLiteral("2.5"));
    ASSERT_TRUE(waitFor([&] { return control(app, "PBSAVE/enabled") == QLatin1String("1"); }));
    ASSERT_TRUE(drive(app, "click PBSAVE\nclose"));
    EXPECT_EQ(onDisk("06340", "ST_MINBR"), QStringLiteral("2.4"));
    EXPECT_EQ(onDisk("06340", "ST_MAXBR"), QStringLiteral("2.5"));
    EXPECT_EQ(refusals(), QStringList{QStringLiteral("Der Wert \"x\" ist keine Zahl für das Feld \"Höchstbreite\".\\n"
                                                     "Die Eingabe wurde nicht übernommen.")});

    // The layer page's colour, a number kept as text: its caption stands above the edit.
    QFile::remove(record_);
    open("01130", "LAYER", QStringLiteral("L_S_FAR"));
    const QString colour = onDisk("01130", "L_S_FAR");
    ASSERT_TRUE(drive(app, "retype L_S_FAR 9x\nleave L_S_FAR\nretype LTSCALE 2,4\nleave LTSCALE"));
    EXPECT_EQ(refusals(), QStringList{QStringLiteral("Der Wert \"9x\" ist keine Zahl für das Feld \"Farbe\".\\n"
                                                     "Die Eingabe wurde nicht übernommen.")});
    // Closed and not saved: nothing of it reaches the table.
    ASSERT_TRUE(drive(app, "close"));
    EXPECT_EQ(onDisk("01130", "L_S_FAR"), colour);
    EXPECT_EQ(onDisk("01130", "LTSCALE"), QStringLiteral("1"));
    // Closed and saved.
    open("01130", "LAYER", QStringLiteral("LTSCALE"));
    ASSERT_TRUE(drive(app, "retype LTSCALE 2,4\nleave LTSCALE\nclose"));
    EXPECT_EQ(onDisk("01130", "LTSCALE"), QStringLiteral("2.4"));
    EXPECT_EQ(boxesBesidesTheCadCheck().filter(QStringLiteral("Soll ich die geänderten Daten speichern?")).size(), 2);
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
}

// Edits not yet saved in a window when the program is to end: the exit question comes first,
// and a No keeps every window with its edits; the reorganisation, which ends the program, closes
// the windows before it deletes an index, and a window kept open (its Cancel) stops it.
TEST_F(CataloguePagesTypedTest, AnEndDeclinedKeepsTheWindowsAndTheirEditsAndAKeptWindowStopsTheReorganisation) {
    // The start's note on the support path; No to the exit question; Yes to the reorganisation
    // and Cancel to the catalogue's save question; at the client's QUIT, No to the save question.
    answer({"button 1", "button 7", "button 6", "button 2", "button 7"});
    AutomationClient app = startAndBind();
    ASSERT_FALSE(app.isNull());
    ASSERT_EQ(python({QStringLiteral("/ STARTOBJVW 0 s:01130 s:LAYER")}).size(), 1);
    ASSERT_TRUE(waitFor([&] { return control(app, "LTSCALE/enabled") == QLatin1String("1"); }));
    const QString stored = onDisk("01130", "LTSCALE");
    ASSERT_TRUE(drive(app, "retype LTSCALE 2,4\nleave LTSCALE"));
    const auto captions = [&] {
        QStringList out;
        for (const QString& box : boxesBesidesTheCadCheck()) out << box.section(u'\t', 2, 2);
        return out;
    };

    closeShell();
    // (A call on the application object writes the boxes seen so far.)
    EXPECT_EQ(control(app, "LTSCALE"), QStringLiteral("2,4")) << "the window and its edit stay";
    EXPECT_EQ(captions(), QStringList{QStringLiteral("Das Programm wird beendet!")});

    QFile::remove(record_);
    const QStringList indexes = QDir(dbk_).entryList({QStringLiteral("*.CDX")}, QDir::Files);
    const QStringList reorganised = python({"/ APPLICATIONWINDOW 1", "$1 EXTRASREORGANISATION 0"});
    ASSERT_EQ(reorganised.size(), 2);
    EXPECT_EQ(control(app, "LTSCALE"), QStringLiteral("2,4"));
    EXPECT_EQ(captions(),
              (QStringList{QStringLiteral("Das Programm muß nach der Reorganisation neu gestartet werden!\\r\\n"
                                          "Wollen Sie die Reorganisation jetzt durchführen?"),
                           QStringLiteral("Soll ich die geänderten Daten speichern?")}));
    EXPECT_EQ(QDir(dbk_).entryList({QStringLiteral("*.CDX")}, QDir::Files), indexes) << "no index was deleted";
    EXPECT_FALSE(QFile::exists(dbk_ + QStringLiteral("/REORG.TXT")));
    EXPECT_EQ(program_->state(), QProcess::Running);

    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_EQ(programEnded(), 0);
    EXPECT_EQ(onDisk("01130", "LTSCALE"), stored);
}
