// ProgID -> bus name, the HKEY_CLASSES_ROOT look-up and the splitting of command lines.
#include "platform/com/server_lookup.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace platform::com;
namespace reg = platform::registry;

namespace {

TEST(ClassRegistry, BusNameDropsTheVersionAndCase) {
    struct Case {
        const char* progId;
        const char* busName;
    };
    const Case cases[] = {
        {"Marovelion2000.Application", "de.korvalin.progid.marovelion2000.application"},
        {"Marovelion2000.Application.15", "de.korvalin.progid.marovelion2000.application"},
        {"MAROVELION2000.application", "de.korvalin.progid.marovelion2000.application"},
        {"KVFSServ.Application", "de.korvalin.progid.kvfsserv.application"},
        {"VR-Points.App", "de.korvalin.progid.vr_2dpoints.app"},
        {"Under_Score.X", "de.korvalin.progid.under_5fscore.x"},
        {"AutoCAD.Application.15", "de.korvalin.progid.autocad.application"},
        {"Two.15", "de.korvalin.progid.two._315"},  // two parts: the number is no version
        {"3D.Viewer", "de.korvalin.progid._33d.viewer"},
        {"Grün.App", "de.korvalin.progid.gr_fcn.app"},
        {"A..B", "de.korvalin.progid.a._.b"},
    };
    for (const Case& c : cases) {
        auto name = busNameForProgId(QString::fromUtf8(c.progId));
        ASSERT_TRUE(name.ok()) << c.progId;
        EXPECT_EQ(name.value(), QString::fromUtf8(c.busName)) << c.progId;
    }
    EXPECT_FALSE(busNameForProgId(QString()).ok());
    EXPECT_FALSE(busNameForProgId(QString(300, QLatin1Char('a'))).ok());
}

TEST(ClassRegistry, DistinctProgIdsGiveDistinctBusNames) {
    const QStringList ids = {"a_2d.b", "a-.b", "a_.b", "a-b.c", "a.b-c", "_3d.x", "3d.x"};
    QSet<QString> names;
    for (const QString& id : ids) names.insert(busNameForProgId(id).value());
    EXPECT_EQ(names.size(), ids.size());
}

TEST(ClassRegistry, SplitsCommandLinesWithoutAShell) {
    const auto exists = [](const QString& p) {
        return p == QLatin1String("/opt/My Apps/srv") || p == QLatin1String("/usr/bin/srv");
    };
    struct Case {
        const char* line;
        const char* program;
        QStringList args;
    };
    const Case cases[] = {
        {"\"Z:\\opt\\My Apps\\srv\" /Automation", "/opt/My Apps/srv", {"/Automation"}},
        {"Z:\\opt\\My Apps\\srv /Automation", "/opt/My Apps/srv", {"/Automation"}},
        {"/usr/bin/srv  -x \"two words\" a\\\"b", "/usr/bin/srv", {"-x", "two words", "a\"b"}},
        {"/usr/bin/srv; rm -rf / $(x)", "/usr/bin/srv;", {"rm", "-rf", "/", "$(x)"}},
        {"  \"/usr/bin/srv\"", "/usr/bin/srv", {}},
    };
    for (const Case& c : cases) {
        auto cmd = splitCommandLine(QString::fromUtf8(c.line), exists);
        ASSERT_TRUE(cmd.ok()) << c.line << ": " << qPrintable(cmd.message());
        EXPECT_EQ(cmd->program, QString::fromUtf8(c.program)) << c.line;
        EXPECT_EQ(cmd->arguments, c.args) << c.line;
    }
    EXPECT_FALSE(splitCommandLine(QStringLiteral("\"Z:\\unterminated /x"), exists).ok());
    EXPECT_FALSE(splitCommandLine(QStringLiteral("   "), exists).ok());
}

TEST(ClassRegistry, ClassIdAndServerFollowCurVer) {
    const QString id = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "Test.App", "", "Test server"), reg::kSuccess);
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "Test.App\\CurVer", "", "Test.App.3"), reg::kSuccess);
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "Test.App.3\\CLSID", "", id), reg::kSuccess);
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "CLSID\\" + id + "\\LocalServer32", "", "\"/x/srv\" /Automation"),
              reg::kSuccess);

    EXPECT_EQ(classIdOfProgId("test.app").value(), id);
    EXPECT_EQ(classIdOfProgId("Test.App.3").value(), id);
    EXPECT_EQ(localServerCommand("TEST.APP").value(), QStringLiteral("\"/x/srv\" /Automation"));
    EXPECT_FALSE(classIdOfProgId("Other.App").ok());

    // A CurVer that names itself ends instead of looping.
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "Loop.App\\CurVer", "", "Loop.App"), reg::kSuccess);
    EXPECT_FALSE(classIdOfProgId("Loop.App").ok());

    // A class without a server.
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "NoServer.App\\CLSID", "", "{0}"), reg::kSuccess);
    auto none = localServerCommand("NoServer.App");
    ASSERT_FALSE(none.ok());
    EXPECT_TRUE(none.message().contains("kein Serverprogramm"));
}

TEST(ClassRegistry, UnregisteredOrStoppedServersAreFailures) {
    auto bound = bindRunning("Nobody.Runs.This");
    ASSERT_FALSE(bound.ok());
    EXPECT_TRUE(bound.message().contains("läuft nicht")) << qPrintable(bound.message());
    auto created = createInstance("Nobody.Registered.This");
    ASSERT_FALSE(created.ok());
    EXPECT_TRUE(created.message().contains("nicht registriert")) << qPrintable(created.message());
}

TEST(ClassRegistry, CreateReportsAServerThatEndsBeforeRegistering) {
    const QString id = QStringLiteral("{22222222-2222-3333-4444-555555555555}");
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "Quitter.App\\CLSID", "", id), reg::kSuccess);
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "CLSID\\" + id + "\\LocalServer32", "", "/bin/true /Automation"),
              reg::kSuccess);
    auto created = createInstance("Quitter.App");
    ASSERT_FALSE(created.ok());
    EXPECT_TRUE(created.message().contains("beendet")) << qPrintable(created.message());

    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "CLSID\\" + id + "\\LocalServer32", "", "/no/such/program"),
              reg::kSuccess);
    created = createInstance("Quitter.App");
    ASSERT_FALSE(created.ok());
    EXPECT_TRUE(created.message().contains("nicht gestartet")) << qPrintable(created.message());
}

}  // namespace
