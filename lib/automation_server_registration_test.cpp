#include "lib/automation_server_registration.h"

#include "lib/class_registry.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>

namespace reg = platform::registry;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

// Every key below `path` of the classes root with its default value, "" for the root.
void collect(const QString& path, std::map<QString, QString>* into) {
    QStringList names;
    if (reg::enumSubKeys(reg::Root::ClassesRoot, path, &names) != reg::kSuccess) return;
    for (const QString& name : names) {
        const QString key = path.isEmpty() ? name : path + u'\\' + name;
        (*into)[key.toUpper()] = Class_HKCR().GetString(key, QString());
        collect(key, into);
    }
}

std::map<QString, QString> classesRoot() {
    std::map<QString, QString> keys;
    collect(QString(), &keys);
    return keys;
}

const QString kClsid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

AutomationServerEntries server(const QString& programPath, bool programmable) {
    return {QStringLiteral("Probe-Server"),
            QStringLiteral("Probe.Application"),
            QStringLiteral("Probe.Application.3"),
            kClsid,
            programPath,
            programmable};
}

struct EntriesCase {
    const char* what;
    const char* programPath;
    bool programmable;
    const char* exeKey;  // the APPID entry of the program file
};

void PrintTo(const EntriesCase& c, std::ostream* os) { *os << c.what; }

class AutomationServerRegistration : public ::testing::TestWithParam<EntriesCase> {};

TEST_P(AutomationServerRegistration, WritesExactlyItsEntriesAndRemovesThemAgain) {
    const EntriesCase& c = GetParam();
    const std::map<QString, QString> before = classesRoot();
    const QString path = QString::fromUtf8(c.programPath);
    const QString command = u'"' + path + QStringLiteral("\" /Automation");
    ASSERT_EQ(localServerCommandLine(path), command);

    ASSERT_TRUE(writeAutomationServerEntries(server(path, c.programmable)));
    const QString clsid = QStringLiteral("CLSID\\") + kClsid;
    const QString exe = QString::fromUtf8(c.exeKey);
    std::map<QString, QString> expected = before;
    const std::pair<QString, QString> written[] = {
        {QStringLiteral("Probe.Application.3"), QStringLiteral("Probe-Server")},
        {QStringLiteral("Probe.Application.3\\CLSID"), kClsid},
        {QStringLiteral("Probe.Application"), QStringLiteral("Probe-Server")},
        {QStringLiteral("Probe.Application\\CLSID"), kClsid},
        {QStringLiteral("Probe.Application\\CurVer"), QStringLiteral("Probe.Application.3")},
        {QStringLiteral("CLSID"), QString()},
        {clsid, QStringLiteral("Probe-Server")},
        {clsid + QStringLiteral("\\LocalServer"), command},
        {clsid + QStringLiteral("\\LocalServer32"), command},
        {clsid + QStringLiteral("\\ProgID"), QStringLiteral("Probe.Application.3")},
        {clsid + QStringLiteral("\\VersionIndependentProgID"), QStringLiteral("Probe.Application")},
        {QStringLiteral("APPID"), QString()},
        {QStringLiteral("APPID\\") + kClsid, QStringLiteral("Probe-Server")},
        {exe, QString()},
        {exe + QStringLiteral("\\APPID"), kClsid},
    };
    for (const auto& [key, value] : written) expected[key.toUpper()] = value;
    if (c.programmable)
        for (const QString& key :
             {clsid + QStringLiteral("\\Programmable"), clsid + QStringLiteral("\\Implemented Categories"),
              clsid + QStringLiteral("\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}")})
            expected[key.toUpper()] = QString();
    EXPECT_EQ(classesRoot(), expected) << c.what;

    removeAutomationServerEntries(server(path, c.programmable));
    std::map<QString, QString> left = classesRoot();
    left.erase(QStringLiteral("CLSID"));
    left.erase(QStringLiteral("APPID"));
    EXPECT_EQ(left, before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, AutomationServerRegistration,
    ::testing::Values(EntriesCase{"plain", "C:\\KORVALIN\\Probe.exe", false, "APPID\\PROBE.EXE"},
                      EntriesCase{"programmable", "C:\\KORVALIN\\Probe.exe", true, "APPID\\PROBE.EXE"},
                      EntriesCase{"blank in the path", "Z:\\home\\anna\\Korvalin 5\\probe", true, "APPID\\PROBE"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(AutomationServerRegistrationDebugBuild, WritesNothingAndSucceeds) {
    const std::map<QString, QString> before = classesRoot();
    EXPECT_TRUE(writeAutomationServerEntries(server(QStringLiteral("C:\\KORVALIN\\probe.dbg"), true)));
    EXPECT_EQ(classesRoot(), before);
}

// A hive that refuses every write (its lock held as a directory): the removal answers that the
// keys stay, and the unregistration tells it in its box.
TEST(AutomationServerRegistration, ARemovalTheHiveRefusesIsToldAndNotClaimed) {
    const AutomationServerEntries probe = server(QStringLiteral("C:\\KORVALIN\\Probe.exe"), true);
    ASSERT_TRUE(writeAutomationServerEntries(probe));
    const QString lock = reg::hiveFilePath(reg::Root::ClassesRoot) + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    ModalScript script;
    const bool removed = unregisterAutomationServer(probe);
    const bool switches = runRegistrationSwitches(
        {"Probe", "/UNREGISTER"}, [] { return true; }, [&] { return unregisterAutomationServer(probe); });
    ASSERT_TRUE(QDir().rmdir(lock));
    EXPECT_FALSE(removed);
    EXPECT_TRUE(switches);
    EXPECT_EQ(Class_HKCR().GetString(QStringLiteral("Probe.Application"), QString()), QStringLiteral("Probe-Server"));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes)
        EXPECT_EQ(box.text, QStringLiteral("ActiveX Server Unregistration Error Encountered"));
    // With the hive writable again, the keys go and a removal of what is gone already succeeds.
    EXPECT_TRUE(removeAutomationServerEntries(probe));
    EXPECT_TRUE(removeAutomationServerEntries(probe));
}

struct SwitchCase {
    const char* what;
    QStringList arguments;
    bool given;
    const char* calls;       // R for a registration, U for a removal, in order
    const char* box;         // "" for none
    const char* fails = "";  // the steps that fail: R, U
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.what; }

class RegistrationSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(RegistrationSwitches, RunInOrderAndTellTheLastThatShowsABox) {
    const SwitchCase& c = GetParam();
    ModalScript script;
    QString calls;
    const QString fails = QString::fromLatin1(c.fails);
    auto step = [&](QChar kind) {
        calls += kind;
        return !fails.contains(kind);
    };
    EXPECT_EQ(runRegistrationSwitches(
                  c.arguments, [&] { return step(u'R'); }, [&] { return step(u'U'); }),
              c.given)
        << c.what;
    EXPECT_EQ(calls, QString::fromLatin1(c.calls)) << c.what;
    const auto boxes = script.requests(ModalKind::MessageBox);
    if (*c.box == 0) {
        EXPECT_TRUE(boxes.empty()) << c.what;
    } else {
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Command Line Switch Processing")) << c.what;
        EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.box)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RegistrationSwitches,
    ::testing::Values(
        SwitchCase{"none", {"/opt/Probe"}, false, "", ""},
        SwitchCase{"the program path is no switch", {"/REGISTER/Probe"}, false, "", ""},
        SwitchCase{"register", {"Probe", "/register"}, true, "R", "Server successfully registered!"},
        SwitchCase{"with a dash", {"Probe", "-Register"}, true, "R", "Server successfully registered!"},
        SwitchCase{"unregister", {"Probe", "/UNREGISTER"}, true, "U", "Server successfully unregistered!"},
        SwitchCase{
            "both with a box", {"Probe", "/unregister", "/register"}, true, "RU", "Server successfully unregistered!"},
        SwitchCase{"a silent one after", {"Probe", "/REGISTER", "/UNREGSERVER"}, true, "RU", ""},
        SwitchCase{"silent", {"Probe", "/RegServer"}, true, "R", ""},
        SwitchCase{"silent removal", {"Probe", "/UnregServer"}, true, "U", ""},
        SwitchCase{"automation", {"Probe", "/Automation"}, false, "", ""},
        // A step that failed told it in its own box: no success is claimed after it.
        SwitchCase{"register fails", {"Probe", "/REGISTER"}, true, "R", "", "R"},
        SwitchCase{"unregister fails", {"Probe", "/UNREGISTER"}, true, "U", "", "U"},
        SwitchCase{"both, the first fails", {"Probe", "/UNREGISTER", "/REGISTER"}, true, "RU", "", "R"}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
