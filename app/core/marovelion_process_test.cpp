// The program Marovelion as an automation server, driven from outside: the registration
// switches, the start by a client from the registered command line, the server's life with
// two clients, and requests through gdbus and python3-dbus with their log lines and boxes.
#include "app/core/server_registration.h"
#include "platform/com/automation_client.h"
#include "platform/com/class_registry.h"
#include "platform/fs/path_map.h"
#include "platform/registry/registry.h"
#include "platform/sys/computer_name.h"
#include "platform/testing/test_env.h"
#include "tools/dbfbuild/table_builder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtEndian>

#include <csignal>

using platform::Result;
using namespace platform::com;
namespace reg = platform::registry;

namespace {

bool waitFor(const std::function<bool()>& pred, int boundMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > boundMs) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool alive(qint64 pid) { return pid > 0 && ::kill(pid, 0) == 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

// Zombies count as ended.
bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!alive(pid) || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || s.mid(close + 2, 1) != "Z";
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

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

class MarovelionProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "tests need a session bus (dbus-run-session)";
        busName_ = busNameForProgId(QLatin1String(kMrvProgId)).value();
        ASSERT_FALSE(nameOwned()) << "another Marovelion is on the bus";
        install(testing_env::scratchDir() + QStringLiteral("/KORVALIN/DBK"));
        script_ = testing_env::scratchDir() + QStringLiteral("/answers.txt");
        record_ = testing_env::scratchDir() + QStringLiteral("/boxes.txt");
        QFile(script_).open(QIODevice::WriteOnly);
        qputenv("KORVALIN_MODAL_SCRIPT", script_.toLocal8Bit());
        qputenv("KORVALIN_MODAL_RECORD", record_.toLocal8Bit());
        // The copy finds the libraries of the build tree (the program looks beside itself).
        qputenv("LD_LIBRARY_PATH", testing_env::programDir().toLocal8Bit());
    }

    void TearDown() override {
        for (qint64 pid : started_)
            if (alive(pid)) ::kill(pid, SIGKILL);
        qunsetenv("KORVALIN_MODAL_SCRIPT");
        qunsetenv("KORVALIN_MODAL_RECORD");
    }

    // A copy of the program in a data directory with logging on and the look-up tables.
    void install(const QString& dbk) {
        dbk_ = dbk;
        ASSERT_TRUE(QDir().mkpath(dbk_));
        program_ = dbk_ + QStringLiteral("/Marovelion");
        QFile::remove(program_);
        ASSERT_TRUE(QFile::copy(testing_env::programDir() + QStringLiteral("/Marovelion"), program_));
        QFile ini(dbk_ + QStringLiteral("/Korvalin.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[System]\r\nLogging=1\r\n");
        ini.close();
        const QString tables = testing_env::sourceDir() + QStringLiteral("/data/tables/");
        platform::Status s = dbfbuild::buildFiles(
            {tables + "NUTZZUORD.tbl", tables + "STADTBAU.tbl", tables + "VDKS.tbl"}, dbk_);
        ASSERT_TRUE(s.ok()) << qPrintable(s.message());
    }

    bool nameOwned() const {
        QDBusReply<bool> r = QDBusConnection::sessionBus().interface()->isServiceRegistered(busName_);
        return r.isValid() && r.value();
    }
    qint64 ownerPid() const {
        QDBusReply<uint> r = QDBusConnection::sessionBus().interface()->servicePid(busName_);
        return r.isValid() ? qint64(r.value()) : 0;
    }

    // Runs the program to its end with these arguments.
    int runProgram(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dbk_);
        p.start(program_, args);
        EXPECT_TRUE(p.waitForStarted());
        started_ << p.processId();
        EXPECT_TRUE(p.waitForFinished(60000)) << "the program did not end";
        return p.exitCode();
    }

    QString localServer32() {
        reg::QueriedValue v;
        const QString key = QStringLiteral("CLSID\\") + QLatin1String(CLSID_MRV2000) + QStringLiteral("\\LocalServer32");
        if (reg::queryValue(reg::Root::ClassesRoot, key, QString(), &v) != reg::kSuccess) return {};
        return reg::textOf(v.data);
    }

    QStringList allKeys() {
        QStringList keys;
        collectKeys(reg::Root::ClassesRoot, QString(), &keys);
        return keys;
    }

    QStringList boxes() {
        QStringList lines = readAll(record_).split(u'\n', Qt::SkipEmptyParts);
        return lines;
    }

    QString logText() { return readAll(dbk_ + u'/' + ComputerName() + QStringLiteral(".LOG")); }

    // A client started by us from the registered command line.
    AutomationClient create() {
        EXPECT_EQ(runProgram({"/REGSERVER"}), 0);
        Result<AutomationClient> c = createInstance(QLatin1String(kMrvProgId));
        EXPECT_TRUE(c.ok()) << qPrintable(c.message());
        started_ << ownerPid();
        return c.ok() ? c.value() : AutomationClient();
    }

    // Answers of gdbus for one call on the root object.
    QString gdbus(const QString& member, int kind, const QString& args) {
        QProcess p;
        p.start(QStringLiteral("gdbus"), {"call", "--session", "--dest", busName_, "--object-path", "/", "--method",
                                          "de.korvalin.Automation.Invoke", member, QString::number(kind), args});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }

    QStringList python(const QStringList& lines) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {testing_env::sourceDir() + QStringLiteral("/app/core/mrv_test_client.py"), busName_});
        p.write((lines.join(u'\n') + u'\n').toUtf8());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
        if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();  // after the last line
        return out;
    }

    QString busName_, dbk_, program_, script_, record_;
    QList<qint64> started_;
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
            EXPECT_EQ(shown[0], QStringLiteral("messagebox\tCommand Line Switch Processing\t") + c.box +
                                    QStringLiteral("\t0\t0"))
                << qPrintable(what);
        }
        EXPECT_FALSE(nameOwned()) << qPrintable(what) << ": a registration run must end";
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
    const QString path = platform::fs::windowsPath(program_);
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
    EXPECT_EQ(line->program, program_);
    EXPECT_EQ(line->arguments, QStringList{"/Automation"});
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
    second.start(QStringLiteral("/usr/bin/python3"),
                 {testing_env::sourceDir() + QStringLiteral("/app/core/mrv_test_client.py"), busName_});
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
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_TRUE(running(pid)) << "the server ended while a client still held it";

    second.write("release\n");
    second.closeWriteChannel();
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_TRUE(waitFor([&] { return !running(pid); })) << "the server outlived its last client";
    EXPECT_FALSE(nameOwned());
}

TEST_F(MarovelionProcessTest, RequestsThroughGdbusAndPythonAnswerLogAndShowBoxes) {
    {
        QFile f(script_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("button 1\n");
    }
    AutomationClient app = create();
    ASSERT_FALSE(app.isNull());
    const QString dbk = platform::fs::windowsPath(dbk_) + u'\\';
    QString sys = dbk;
    sys.replace(QStringLiteral("DBK"), QStringLiteral("SYS"));

    EXPECT_EQ(gdbus("GetSystemInfo", 0, "[<' dbk-pfad '>]"), QStringLiteral("(<'%1'>,)").arg(QString(dbk).replace("\\", "\\\\")));
    EXPECT_EQ(gdbus("GETSYSTEMINFO", 0, "[<'SYS-Pfad'>]"), QStringLiteral("(<'%1'>,)").arg(QString(sys).replace("\\", "\\\\")));
    EXPECT_EQ(gdbus("getsysteminfo", 0, "[<'LaufWerk'>]"), QStringLiteral("(<'Z:'>,)"));
    EXPECT_EQ(gdbus("GetSystemInfo", 0, "[<'Gibt es nicht'>]"), QStringLiteral("(<''>,)"));
    EXPECT_EQ(gdbus("ShowMessage", 0, "[<'info'>, <'Zwei|Zeilen'>]"), QStringLiteral("(<('nothing', '')>,)"));

    const QStringList answers = python({
        "/ OPENVDKSDB 0", "/ OpenVDKSDB 0", "/ CODEVDKSTOMRV 0 s:\\s1130\\s", "/ CLOSEVDKSDB 0", "/ CLOSEVDKSDB 0",
        "/ CodeArcInfoToMrv 0 s:wa", "/ CODESTADTBAUTOMRV 0 s:11", "/ GETVDKSFIELD 0 s:EBENE s:1130",
        "/ NoSuchRequest 0", "/ GETSYSTEMINFO 0 i:5", "/ GETSYSTEMINFO 0 s:A s:B",
        "/ CREATEDB 0 s:KUNDE.DBF s:NAME-C-20-0;SEIT-D-8-0;AKTIV-L-1-0",
        "/ OPENDB 0 s:KUNDE.DBF", "$13 APPEND 0", "$13 FIELDPUT 0 s:SEIT s:24.12.2026", "$13 FIELDPUT 0 s:AKTIV s:1",
        "$13 FIELDGET 0 s:SEIT", "$13 FIELDGET 0 s:aktiv", "$13 COMMIT 0", "$13 CLOSE 0",
        "/ Name 1",
    });
    const QStringList expected = {
        "1", "0", "01130", "1", "0",
        "01130", "", "11",
        "(nothing,)", "(nothing,)", "(nothing,)",
        "1",
        "path:", "true", "path:", "path:",
        "24.12.2026", "1", "true", "true",
        "Marovelion2000-ActiveXServer",
    };
    ASSERT_EQ(answers.size(), expected.size()) << qPrintable(answers.join(u'|'));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (expected[i] == QLatin1String("path:")) EXPECT_TRUE(answers[i].startsWith("path:/")) << i << ": " << qPrintable(answers[i]);
        else EXPECT_EQ(answers[i], expected[i]) << "line " << i + 1;
    }
    EXPECT_EQ(answers[12], answers[14]) << "FIELDPUT answers the table object itself";

    // The box went through the window layer's seam, ownerless, topmost, with an information icon.
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("messagebox\tKorvalin Marovelion 5\tZwei\\r\\nZeilen\t50040\t0"));

    // Still running after the malformed calls; the log holds each request's line.
    EXPECT_EQ(app.call("GetSystemInfo", "laufwerk").value().text(), QStringLiteral("Z:"));
    const QStringList log = logText().split(u'\n');
    auto logged = [&log](const QString& text) {
        return std::any_of(log.begin(), log.end(), [&](const QString& l) { return QString(l).remove(u'\r').endsWith(u'\t' + text); });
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
    const QString desktop = QStringLiteral("Control Panel\\Desktop");
    ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, desktop, "ForegroundLockTimeout", 200000), reg::kSuccess);
    AutomationClient app = create();
    ASSERT_FALSE(app.isNull());
    const qint64 pid = ownerPid();
    auto timeout = [&] {
        reg::QueriedValue v;
        reg::queryValue(reg::Root::CurrentUser, desktop, "ForegroundLockTimeout", &v);
        return v.data.size() == 4 ? qFromLittleEndian<quint32>(v.data.constData()) : quint32(0xFFFFFFFF);
    };
    EXPECT_EQ(timeout(), 0u);
    EXPECT_TRUE(app.call("QUIT").ok());
    EXPECT_TRUE(waitFor([&] { return !running(pid); }));
    EXPECT_EQ(timeout(), 200000u);
}

}  // namespace
