// Every case of a test program gets its own scratch directory, registry and configuration
// directory, also when the program runs whole (CTest runs each case in a process of its own,
// so the cases that look at an earlier one check more when the program runs whole).
#include "platform/registry/registry.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

namespace reg = platform::registry;

const QString kKey = QStringLiteral("Software\\Veldrak\\Hinterlassen");

// The directory of the case that ran before in this process, if one of these did.
QString& earlierCaseDir() {
    static QString dir;
    return dir;
}

// Whether the test main chose the registry directory (the caller's environment may have).
bool ownRegistry() {
    return qEnvironmentVariable("KORVALIN_REGISTRY_DIR").startsWith(testing_env::processScratchDir());
}

// What the test main promises every case.
void expectOwnDirectories() {
    const QString dir = testing_env::scratchDir();
    const QString process = testing_env::processScratchDir();
    EXPECT_NE(dir, process);
    EXPECT_TRUE(dir.startsWith(process + u'/')) << dir.toStdString();
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_TRUE(testing_env::freshDir(QStringLiteral("sub/x")).startsWith(dir + u'/'));
    if (ownRegistry()) {
        EXPECT_EQ(qEnvironmentVariable("KORVALIN_REGISTRY_DIR"), dir + QStringLiteral("/registry"));
        EXPECT_EQ(reg::registryDirectory(), dir + QStringLiteral("/registry"));
    }
    if (!qEnvironmentVariableIsSet("KORVALIN_KEEP_XDG")) {
        EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
    }
}

class CaseEnvironment : public ::testing::Test {
protected:
    static void SetUpTestSuite() { suiteDir() = testing_env::scratchDir(); }
    static QString& suiteDir() {
        static QString dir;
        return dir;
    }
};

TEST_F(CaseEnvironment, ACaseLeavesAFileAndARegistryValue) {
    expectOwnDirectories();
    const QString dir = testing_env::scratchDir();
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
    if (!earlierCaseDir().isEmpty()) {
        EXPECT_NE(earlierCaseDir(), dir);
    }
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/hinterlassen.txt"), "x"));
    ASSERT_EQ(reg::setString(reg::Root::CurrentUser, kKey, QStringLiteral("Wert"), QStringLiteral("alt")),
              reg::kSuccess);
    earlierCaseDir() = dir;
}

TEST_F(CaseEnvironment, TheNextCaseSeesNoneOfIt) {
    expectOwnDirectories();
    const QString dir = testing_env::scratchDir();
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/hinterlassen.txt")));
    if (ownRegistry()) {
        EXPECT_EQ(reg::openKey(reg::Root::CurrentUser, kKey), reg::kFileNotFound);
    }
    if (!earlierCaseDir().isEmpty()) {
        EXPECT_NE(earlierCaseDir(), dir);
        EXPECT_TRUE(QFile::exists(earlierCaseDir() + QStringLiteral("/hinterlassen.txt")));  // it stays till the end
    }
    earlierCaseDir() = dir;
}

TEST_F(CaseEnvironment, ASuiteSetUpRunsInTheProcessDirectory) {
    EXPECT_EQ(suiteDir(), testing_env::processScratchDir());
}

TEST_F(CaseEnvironment, ProgramsTheCaseStartsInheritItsDirectories) {
    QProcess env;
    env.start(QStringLiteral("/usr/bin/env"), {});
    ASSERT_TRUE(env.waitForFinished(30000));
    const QStringList lines = QString::fromLocal8Bit(env.readAllStandardOutput()).split(u'\n');
    for (const char* name : {"KORVALIN_REGISTRY_DIR", "XDG_CONFIG_HOME"}) {
        if (qEnvironmentVariableIsSet(name)) {
            EXPECT_TRUE(lines.contains(QLatin1String(name) + u'=' + qEnvironmentVariable(name))) << name;
        }
    }
    expectOwnDirectories();
}

// A run of this program started by the case below: it writes into both hives of the registry
// it found and says which that was.
TEST(ForeignRegistry, Child) {
    if (qEnvironmentVariableIsEmpty("KV_REGISTRY_CHILD"))
        GTEST_SKIP() << "runs only as a child of ARegistryNamedFromElsewhereIsNeverWritten";
    ASSERT_EQ(reg::setString(reg::Root::CurrentUser, kKey, QStringLiteral("Wert"), QStringLiteral("Kind")),
              reg::kSuccess);
    ASSERT_EQ(reg::setString(reg::Root::LocalMachine, kKey, QStringLiteral("Wert"), QStringLiteral("Kind")),
              reg::kSuccess);
    std::printf("registry=%s\n", qPrintable(reg::registryDirectory()));
}

// A shell that ran the demo keeps KORVALIN_REGISTRY_DIR (and may name a machine hive); a test
// program started there makes its own registry, and only one a case of a test process
// started keeps the case's.
TEST(ForeignRegistry, ARegistryNamedFromElsewhereIsNeverWritten) {
    const QString foreign = testing_env::freshDir(QStringLiteral("demo/registry"));
    const QString foreignMachine = testing_env::freshDir(QStringLiteral("demo/machine"));
    ASSERT_FALSE(foreign.isEmpty());
    ASSERT_FALSE(foreignMachine.isEmpty());
    const auto childRegistry = [&](const QProcessEnvironment& env) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ForeignRegistry.Child")});
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        const QByteArray out = child.readAllStandardOutput();
        const qsizetype at = out.indexOf("registry=");
        return at < 0 ? QString() : QString::fromLocal8Bit(out.mid(at + 9, out.indexOf('\n', at) - at - 9));
    };
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("KV_REGISTRY_CHILD"), QStringLiteral("1"));
    base.insert(QStringLiteral("KORVALIN_REGISTRY_DIR"), foreign);
    base.insert(QStringLiteral("KORVALIN_MACHINE_REGISTRY_DIR"), foreignMachine);
    struct Case {
        const char* what;
        const char* mark;  // KORVALIN_TEST_REGISTRY_DIR: none, another registry's
    };
    const Case cases[] = {{"a shell's registry", nullptr}, {"a registry of another test's case", "/tmp/anderer"}};
    for (const Case& c : cases) {
        QProcessEnvironment env = base;
        if (c.mark)
            env.insert(QStringLiteral("KORVALIN_TEST_REGISTRY_DIR"), QString::fromLatin1(c.mark));
        else
            env.remove(QStringLiteral("KORVALIN_TEST_REGISTRY_DIR"));
        const QString used = childRegistry(env);
        EXPECT_FALSE(used.isEmpty()) << c.what;
        EXPECT_NE(used, foreign) << c.what;
        EXPECT_TRUE(QDir(foreign).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << c.what;
        EXPECT_TRUE(QDir(foreignMachine).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << c.what;
    }
    // A program this case starts stays in the case's registry, the machine's hive included.
    QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    own.insert(QStringLiteral("KV_REGISTRY_CHILD"), QStringLiteral("1"));
    EXPECT_EQ(childRegistry(own), qEnvironmentVariable("KORVALIN_REGISTRY_DIR"));
    reg::QueriedValue value;
    EXPECT_EQ(reg::queryValue(reg::Root::CurrentUser, kKey, QStringLiteral("Wert"), &value), reg::kSuccess);
    EXPECT_EQ(reg::queryValue(reg::Root::LocalMachine, kKey, QStringLiteral("Wert"), &value), reg::kSuccess);
}

}  // namespace

// Each test process is on a session bus of its own, which the programs it starts share, so
// that the servers one case starts or ends never meet those of a case in another process.
// The child prints the bus it found.
TEST(PrivateSessionBus, Child) {
    if (qEnvironmentVariableIsEmpty("KV_BUS_CHILD"))
        GTEST_SKIP() << "runs only as a child of EveryTestProcessHasABusOfItsOwn";
    std::printf("bus=%s\n", qgetenv("DBUS_SESSION_BUS_ADDRESS").constData());
}

TEST(PrivateSessionBus, EveryTestProcessHasABusOfItsOwn) {
    const QByteArray own = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(own.isEmpty());
    // The daemon answers there.
    QProcess ping;
    ping.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                             QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                                             QStringLiteral("org.freedesktop.DBus.GetId")});
    ASSERT_TRUE(ping.waitForFinished(60000));
    EXPECT_EQ(ping.exitCode(), 0) << ping.readAllStandardError().constData();
    const auto childBus = [](bool startedByUs) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_BUS_CHILD"), QStringLiteral("1"));
        // A test program that CTest starts carries no mark of ours.
        if (!startedByUs)
            env.remove(QStringLiteral("KORVALIN_TEST_PRIVATE_BUS"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PrivateSessionBus.Child")});
        EXPECT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        const qsizetype at = out.indexOf("bus=");
        return at < 0 ? QByteArray() : out.mid(at + 4, out.indexOf('\n', at) - at - 4);
    };
    EXPECT_EQ(childBus(true), own) << "a program the case starts shares its bus";
    const QByteArray other = childBus(false);
    EXPECT_FALSE(other.isEmpty());
    EXPECT_NE(other, own) << "another test process has a bus of its own";
}
