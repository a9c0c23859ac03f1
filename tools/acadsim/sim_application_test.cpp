#include "tools/acadsim/sim_application.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QSet>

namespace acadsim {
namespace {

class SimApplicationTest : public ::testing::Test {
protected:
    SimApplication& app(int release = 15) {
        config_.release = release;
        DrawingStorage storage;
        storage.exists = [this](const QString& p) { return files_.contains(p.toUpper()); };
        storage.write = [this](const QString& p) {
            files_.insert(p.toUpper());
            return true;
        };
        app_ = std::make_unique<SimApplication>(config_, &profiles_, &log_, storage, [this] { return now_; });
        return *app_;
    }
    SimAnswer call(SimObject* o, const char* member, CallKind kind, QVariantList args = {}) {
        return app_->call(o, QString::fromLatin1(member), kind, args);
    }
    SimObject* get(SimObject* o, const char* member) {
        SimAnswer a = call(o, member, CallKind::PropertyGet);
        EXPECT_TRUE(a.ok) << member << ": " << a.description.toStdString();
        return objectOf(a.value);
    }

    SimConfig config_;
    MemoryProfileStore profiles_;
    AnswerLog log_;
    QSet<QString> files_;
    double now_ = 0;
    std::unique_ptr<SimApplication> app_;
};

TEST_F(SimApplicationTest, StartsWithTheProfileNamedInTheStoreAndOneDrawing) {
    profiles_.create("Standard");
    profiles_.create("Korvalin Marovelion 5");
    profiles_.setStartProfile("Korvalin Marovelion 5");
    SimApplication& a = app();
    EXPECT_EQ(a.activeProfile(), "Korvalin Marovelion 5");
    EXPECT_EQ(a.caption(), "AutoCAD Map 2000 - [Drawing1.dwg]");
    EXPECT_EQ(a.documentCount(), 1);
}

TEST_F(SimApplicationTest, Release15MemberPathsAndRelease14PathsAreDistinct) {
    SimApplication& a15 = app(15);
    SimObject* prefs = get(&a15, "Preferences");
    EXPECT_FALSE(call(prefs, "SupportPath", CallKind::PropertyGet).ok);  // release 14 path
    SimObject* files = get(prefs, "Files");
    ASSERT_TRUE(call(files, "SupportPath", CallKind::PropertyPut, {"X:\\SYS;Y"}).ok);
    EXPECT_EQ(call(files, "supportpath", CallKind::PropertyGet).value.toString(), "X:\\SYS;Y");

    SimApplication& a14 = app(14);
    prefs = get(&a14, "Preferences");
    EXPECT_FALSE(call(prefs, "Files", CallKind::PropertyGet).ok);
    EXPECT_FALSE(call(&a14, "Documents", CallKind::PropertyGet).ok);
    // The support path is kept per profile: the release-14 program sees the one written above.
    EXPECT_EQ(call(prefs, "SupportPath", CallKind::PropertyGet).value.toString(), "X:\\SYS;Y");
}

TEST_F(SimApplicationTest, CopyProfileCopiesPathsAndActivationIsRemembered) {
    SimApplication& a = app();
    SimObject* profiles = get(get(&a, "Preferences"), "Profiles");
    const QString source = call(profiles, "ActiveProfile", CallKind::PropertyGet).value.toString();
    EXPECT_FALSE(call(profiles, "ActiveProfile", CallKind::PropertyPut, {"Neu"}).ok);
    ASSERT_TRUE(call(profiles, "CopyProfile", CallKind::Method, {source, "Neu"}).ok);
    ASSERT_TRUE(call(profiles, "ActiveProfile", CallKind::PropertyPut, {"Neu"}).ok);
    EXPECT_EQ(a.activeProfile(), "Neu");
    EXPECT_EQ(profiles_.startProfile(), "Neu");
    EXPECT_EQ(profiles_.value("Neu", "ACAD"), config_.defaultSupportPath);
    EXPECT_FALSE(call(profiles, "CopyProfile", CallKind::Method, {"Gibtsnicht", "X"}).ok);
}

TEST_F(SimApplicationTest, DocumentsAddOpenItemAndActivate) {
    SimApplication& a = app();
    SimObject* docs = get(&a, "Documents");
    EXPECT_FALSE(call(docs, "Open", CallKind::Method, {"C:\\P\\PLAN.DWG"}).ok);  // no such file
    files_.insert("C:\\P\\PLAN.DWG");
    ASSERT_TRUE(call(docs, "Open", CallKind::Method, {"C:\\P\\PLAN.DWG"}).ok);
    SimAnswer added = call(docs, "Add", CallKind::Method, {"acad.dwt"});
    ASSERT_TRUE(added.ok);
    EXPECT_EQ(call(docs, "Count", CallKind::PropertyGet).value.toInt(), 3);
    EXPECT_EQ(a.activeDocument()->templateName(), "acad.dwt");
    SimObject* plan = objectOf(call(docs, "Item", CallKind::Method, {1}).value);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(call(plan, "Name", CallKind::PropertyGet).value.toString(), "PLAN.DWG");
    ASSERT_TRUE(call(&a, "ActiveDocument", CallKind::PropertyPut, {objectValue(plan)}).ok);
    EXPECT_EQ(a.caption(), "AutoCAD Map 2000 - [PLAN.DWG]");
    EXPECT_FALSE(call(docs, "Item", CallKind::Method, {3}).ok);
}

TEST_F(SimApplicationTest, SaveAsWritesTheFileAndRenamesTheDocument) {
    SimApplication& a = app();
    SimObject* doc = get(&a, "ActiveDocument");
    ASSERT_TRUE(call(doc, "New", CallKind::Method, {""}).ok);
    EXPECT_EQ(a.activeDocument()->name(), "Drawing2.dwg");
    ASSERT_TRUE(call(doc, "SaveAs", CallKind::Method, {"C:\\P\\NEU.DWG"}).ok);
    EXPECT_TRUE(files_.contains("C:\\P\\NEU.DWG"));
    EXPECT_EQ(a.caption(), "AutoCAD Map 2000 - [NEU.DWG]");
    EXPECT_FALSE(call(doc, "SaveAs", CallKind::Method).ok);
}

TEST_F(SimApplicationTest, SystemVariables) {
    config_.sdi = 1;
    SimApplication& a = app();
    SimObject* doc = get(&a, "ActiveDocument");
    EXPECT_EQ(call(doc, "GetVariable", CallKind::Method, {"acadver"}).value.toString(), "15.0s (LMS Tech)");
    EXPECT_EQ(call(doc, "GetVariable", CallKind::Method, {"SDI"}).value.toInt(), 1);
    EXPECT_EQ(call(doc, "GetVariable", CallKind::Method, {"MEASUREMENT"}).value.toInt(), 1);
    EXPECT_FALSE(call(doc, "GetVariable", CallKind::Method, {"NOSUCHVAR"}).ok);
}

TEST_F(SimApplicationTest, ArxModulesLoadListAndUnloadWithoutRegardToCase) {
    config_.arxModules = {"ventholm.arx"};
    SimApplication& a = app();
    ASSERT_TRUE(call(&a, "LoadArx", CallKind::Method, {"objectdcl.arx"}).ok);
    EXPECT_EQ(call(&a, "ListArx", CallKind::Method).value.toStringList(),
              (QStringList{"ventholm.arx", "objectdcl.arx"}));
    ASSERT_TRUE(call(&a, "UnloadArx", CallKind::Method, {"VENTHOLM.ARX"}).ok);
    EXPECT_FALSE(call(&a, "UnloadArx", CallKind::Method, {"VENTHOLM.ARX"}).ok);
    EXPECT_EQ(a.arxModules(), QStringList{"objectdcl.arx"});
}

TEST_F(SimApplicationTest, FaultsBusyRefuseAndCrash) {
    SimApplication& a = app();
    bool crashed = false;
    a.setCrashHandler([&] { crashed = true; });
    SimObject* doc = get(&a, "ActiveDocument");

    a.faults().setBusy(5, now_);
    now_ = 4.9;
    SimAnswer busy = call(doc, "SendCommand", CallKind::Method, {"(C:MENUINIT) "});
    EXPECT_FALSE(busy.ok);
    EXPECT_EQ(busy.source, "OLE Automation Client");
    now_ = 5.0;
    EXPECT_TRUE(call(doc, "SendCommand", CallKind::Method, {"(C:MENUINIT) "}).ok);

    a.faults().refuseCommands("arxload", 1);
    SimAnswer refused = call(doc, "SendCommand", CallKind::Method, {"(arxload \"x.arx\") "});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.source, "AutoCAD.Application");
    EXPECT_TRUE(call(doc, "SendCommand", CallKind::Method, {"(arxload \"x.arx\") "}).ok);
    EXPECT_TRUE(a.arxModules().contains("x.arx"));

    a.faults().crashOn("Quit");
    call(&a, "Quit", CallKind::Method);
    EXPECT_TRUE(crashed);
    EXPECT_FALSE(a.quitRequested());
}

TEST_F(SimApplicationTest, AnswerLogRecordsCallsAndCommandsAndRoundTrips) {
    const QString path = testing_env::scratchDir() + "/answers.log";
    log_ = AnswerLog(path);
    SimApplication& a = app();
    SimObject* doc = get(&a, "ActiveDocument");
    call(doc, "SendCommand", CallKind::Method, {"(princ \"a\tb\")\n"});
    EXPECT_TRUE(a.ddeExecute("SYSTEM", "(C:MENUINIT) ").ok);
    const QList<QStringList> lines = AnswerLog::read(path);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], (QStringList{"CALL", "Application.ActiveDocument", "get"}));
    EXPECT_EQ(lines[2], (QStringList{"COMMAND", "(princ \"a\tb\")\n"}));
    EXPECT_EQ(lines[3], (QStringList{"DDE", "SYSTEM", "(C:MENUINIT) "}));
    EXPECT_EQ(a.receivedCommands().size(), 2);
}

}  // namespace
}  // namespace acadsim
