// Every case of a test program gets its own scratch directory, registry and configuration
// directory, also when the program runs whole (CTest runs each case in a process of its own,
// so the cases that look at an earlier one check more when the program runs whole).
#include "platform/registry/registry.h"
#include "platform/testing/child_entry.h"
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

// A variable as the process was started with it, before the test main set anything: the kernel
// keeps the environment the process began with.
QString startingVariable(const char* name) {
    QFile environ(QStringLiteral("/proc/self/environ"));
    if (!environ.open(QIODevice::ReadOnly)) return {};
    const QByteArray prefix = QByteArray(name) + '=';
    for (const QByteArray& entry : environ.readAll().split('\0')) {
        if (entry.startsWith(prefix)) return QFile::decodeName(entry.mid(prefix.size()));
    }
    return {};
}

// Whether the test main had to choose the registry directory: always, but when a case of
// another test process started this one in its own registry (the mark names the same one). It
// is read from what the process was given, not from the variable the main is to set.
bool ownRegistry() {
    const QString inherited = startingVariable("KORVALIN_REGISTRY_DIR");
    return inherited.isEmpty() || startingVariable("KORVALIN_TEST_REGISTRY_DIR") != inherited;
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
    } else {
        EXPECT_EQ(reg::registryDirectory(), startingVariable("KORVALIN_REGISTRY_DIR"));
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
    if (earlierCaseDir().isEmpty()) {
        // Run alone (as CTest runs every case), this case has nothing to look at: a run of this
        // program with its own registry leaves a file and a value in one case and looks for
        // them in the next.
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KORVALIN_TEST_REGISTRY_DIR"));
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=CaseEnvironment.ACaseLeavesAFileAndARegistryValue:"
                                  "CaseEnvironment.TheNextCaseSeesNoneOfIt")});
        ASSERT_TRUE(run.waitForFinished(60000));
        const QByteArray out = run.readAllStandardOutput();
        EXPECT_EQ(run.exitCode(), 0) << out.constData() << run.readAllStandardError().constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 2 tests.")) << out.constData();
        return;
    }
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
KV_TEST_CHILD_ENTRY(RegistryUser) {
    for (const reg::Root root : {reg::Root::CurrentUser, reg::Root::LocalMachine}) {
        if (reg::setString(root, kKey, QStringLiteral("Wert"), QStringLiteral("Kind")) != reg::kSuccess) {
            std::fprintf(stderr, "cannot write into %s\n", qPrintable(reg::registryDirectory()));
            return 1;
        }
    }
    std::printf("registry=%s\n", qPrintable(reg::registryDirectory()));
    return 0;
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
        child.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("RegistryUser"));
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        const QByteArray out = child.readAllStandardOutput();
        const qsizetype at = out.indexOf("registry=");
        return at < 0 ? QString() : QString::fromLocal8Bit(out.mid(at + 9, out.indexOf('\n', at) - at - 9));
    };
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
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
    EXPECT_EQ(childRegistry(own), qEnvironmentVariable("KORVALIN_REGISTRY_DIR"));
    reg::QueriedValue value;
    EXPECT_EQ(reg::queryValue(reg::Root::CurrentUser, kKey, QStringLiteral("Wert"), &value), reg::kSuccess);
    EXPECT_EQ(reg::queryValue(reg::Root::LocalMachine, kKey, QStringLiteral("Wert"), &value), reg::kSuccess);
}

}  // namespace

// Each test process is on a session bus of its own, which the programs it starts share, so
// that the servers one case starts or ends never meet those of a case in another process.
// The child prints the bus it found.
KV_TEST_CHILD_ENTRY(BusUser) {
    std::printf("bus=%s\n", qgetenv("DBUS_SESSION_BUS_ADDRESS").constData());
    return 0;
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
        // A test program that CTest starts carries no mark of ours.
        if (!startedByUs) env.remove(QStringLiteral("KORVALIN_TEST_PRIVATE_BUS"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("BusUser"));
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

namespace {

KV_TEST_CHILD_ENTRY(SaysItRan) {
    std::printf("Kind gelaufen\n");
    return 7;
}

}  // namespace

// A child entry runs in place of the cases and ends the process with its number; it is no case,
// so neither a listing nor a run of the cases holds it.
TEST(ChildEntry, RunsInPlaceOfTheCasesAndIsNoCase) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("SaysItRan"));
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 7);
    EXPECT_TRUE(out.contains("Kind gelaufen\n")) << out.constData();
    EXPECT_FALSE(out.contains("[==========]")) << out.constData();
    QProcess listing;
    listing.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
    ASSERT_TRUE(listing.waitForFinished(60000));
    const QByteArray cases = listing.readAllStandardOutput();
    EXPECT_TRUE(cases.contains("RunsInPlaceOfTheCasesAndIsNoCase")) << cases.constData();
    EXPECT_FALSE(cases.contains("SaysItRan")) << cases.constData();
    // A name no entry has is refused, not taken for a run of every case.
    QProcess unknown;
    unknown.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("Niemand"));
    ASSERT_TRUE(unknown.waitForFinished(60000));
    EXPECT_NE(unknown.exitCode(), 0);
    EXPECT_FALSE(unknown.readAllStandardOutput().contains("[==========]"));
}
