// Drawings, the command channel, operations and the retry rule against the simulator as a
// separate process.
#include "app/core/cad/acad_sim_test_support.h"

#include "platform/gui/modal_seam.h"

#include <QFile>
#include <QFileInfo>

using namespace marovelion;

namespace marovelion::testing {
namespace {

using platform::com::Variant;

QString winPath(const QString& posix) { return platform::fs::windowsPath(posix); }

TEST_F(SimulatedAcad, OpenOfAMissingFileAddsADrawingAndSavesItUnderThatName) {
    attach({"--sdi", "0"});
    // Only the folder is made beforehand, so the drawing file is the one thing missing when
    // ACADOPEN is called.
    const QString file = winPath(testing_env::scratchDir() + "/P1/NEU.DWG");
    QDir().mkpath(testing_env::scratchDir() + "/P1");
    EXPECT_TRUE(link_.ACADOPEN(file, ""));
    EXPECT_TRUE(QFileInfo::exists(testing_env::scratchDir() + "/P1/NEU.DWG"));
    const auto adds = calls("Documents.Add");
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].value(3), "");  // the empty template goes to AutoCAD as it is
    EXPECT_TRUE(calls("Document.New").isEmpty());
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::CAPTION).text(), "AutoCAD Map 2000 - [NEU.DWG]");
    // The startup expression is the only command that beginning a drawing sends; its closing blank
    // is part of the text that is compared.
    EXPECT_EQ(commands(), QStringList{"(F:STANDARD) "});
    // The drawing that was open stays open.
    EXPECT_EQ(calls("Documents.Add").size(), 1);
    EXPECT_FALSE(calls("Application.Visible").isEmpty());

    // Now the file exists: it is opened, nothing is begun.
    EXPECT_FALSE(link_.ACADOPEN(file, ""));
    // The call log grows over the whole test, so an unchanged count of 1 means that the second
    // ACADOPEN added nothing.
    EXPECT_EQ(calls("Documents.Add").size(), 1);
}

// Two files share a name apart from letter case and differ only in their folder, so a search by
// file name alone would activate the wrong drawing. ACADOPEN has to compare whole paths, without
// regard to case and with "." and ".." resolved.
TEST_F(SimulatedAcad, OpenReusesAnOpenDrawingOfTheSameFileOnly) {
    attach();
    const QString root = testing_env::scratchDir();
    for (const char* d : {"/P1", "/P2"}) QDir().mkpath(root + d);
    for (const char* f : {"/P1/plan.DWG", "/P2/PLAN.dwg", "/P1/other.dwg"}) {
        QFile file(root + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Opening through ACADMETHOD asks for Documents.Open directly and gives ACADOPEN two open
    // drawings to choose from; the counts below start from these two calls.
    link_.ACADMETHOD(AcadOperation::OPEN, {Variant(winPath(root + "/P1/plan.DWG"))});
    link_.ACADMETHOD(AcadOperation::OPEN, {Variant(winPath(root + "/P1/other.dwg"))});
    ASSERT_EQ(calls("Documents.Open").size(), 2);
    // Another project's drawing of the same name is opened, not P1's activated.
    EXPECT_FALSE(link_.ACADOPEN(winPath(root + "/P2/PLAN.dwg"), ""));
    ASSERT_EQ(calls("Documents.Open").size(), 3);
    EXPECT_TRUE(calls("Documents.Open").last().value(3).endsWith("\\P2\\PLAN.dwg"));
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::CAPTION).text(), "AutoCAD Map 2000 - [PLAN.dwg]");
    // The same file in another spelling (letter case, "." and "..") is the open drawing.
    EXPECT_FALSE(link_.ACADOPEN(winPath(root + "/P2/../P1/./PLAN.DWG").toUpper(), ""));
    EXPECT_EQ(calls("Documents.Open").size(), 3);
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::CAPTION).text(), "AutoCAD Map 2000 - [plan.DWG]");
    // In a logged call, field 2 is the kind of access and field 3 the first argument. A "put" on
    // ActiveDocument shows that the drawing was activated and not opened a second time.
    EXPECT_EQ(calls("Application.ActiveDocument").last().value(2), "put");
    // P1's plan.DWG is active now and has the same name when case is ignored, so only the folder
    // can lead back to P2's drawing. The Open count stays at 3.
    EXPECT_FALSE(link_.ACADOPEN(winPath(root + "/P2/plan.dwg"), ""));
    EXPECT_EQ(calls("Documents.Open").size(), 3);
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::CAPTION).text(), "AutoCAD Map 2000 - [PLAN.dwg]");
}

// How a new drawing is begun depends on the variable SDI: 0 goes through Documents.Add, 1 and 2 go
// through Document.New. With release 14 the link uses Document.New without asking for SDI.
TEST_F(SimulatedAcad, NewDrawingBySdiAndRelease) {
    struct Case {
        QStringList options;
        const char* expectedCall;
        bool readsSdi;
    };
    const Case cases[] = {
        {{"--sdi", "0"}, "Documents.Add", true},
        {{"--sdi", "1"}, "Document.New", true},
        {{"--sdi", "2"}, "Document.New", true},
        {{"--release", "14"}, "Document.New", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // Each case needs a simulator with its own options, so the fixture is torn down by hand.
        // TearDown therefore has to bear being called before the first attach, and once more by
        // the test framework after the last case.
        TearDown();
        // The log outlives the simulator. Without removing it, the third case would find two
        // Document.New calls, its own and that of the second case, and the size check would fail.
        QFile::remove(log_);
        attach(c.options);
        link_.ACADNEW("acad.dwt");
        const auto made = calls(c.expectedCall);
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(made[0].value(3), "acad.dwt");
        bool sdiRead = false;
        // Other variables may be read as well, so the test looks for SDI among the arguments and
        // does not count the calls.
        for (const auto& l : calls("Document.GetVariable")) sdiRead = sdiRead || l.value(3) == "SDI";
        EXPECT_EQ(sdiRead, c.readsSdi);
        EXPECT_EQ(commands(), QStringList{"(F:STANDARD) "});
    }
}

// With Add failing, the drawing that was already open is still the active one. A SaveAs at this
// point would write that drawing under the name NEU.DWG, so ACADOPEN must not save unless a new
// drawing was really begun.
TEST_F(SimulatedAcad, OpenDoesNotSaveAnotherDrawingWhenNoNewOneWasBegun) {
    attach({"--sdi", "0", "--fail-on", "Add"});
    const QString file = winPath(testing_env::scratchDir() + "/NEU.DWG");
    EXPECT_FALSE(link_.ACADOPEN(file, ""));
    EXPECT_GT(calls("Documents.Add").size(), 1);  // retried until the rule gave up
    EXPECT_TRUE(calls("Document.SaveAs").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(testing_env::scratchDir() + "/NEU.DWG"));
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::CAPTION).text(), "AutoCAD Map 2000 - [Drawing1.dwg]");
}

TEST_F(SimulatedAcad, OpenAnswersNoNewDrawingWhenItsSaveDidNotMakeTheFile) {
    // The CAD program refuses the save (a folder it may not write, a full disk): the drawing
    // begun is no drawing of that name, and the answer says so.
    attach({"--sdi", "0", "--fail-on", "SaveAs"});
    // This opens the program's own log, which is separate from the simulator's call log. It has to
    // be open before ACADOPEN, or the message checked at the end would not be found.
    openLog();
    QDir().mkpath(testing_env::scratchDir() + "/P1");
    const QString file = winPath(testing_env::scratchDir() + "/P1/NEU.DWG");
    // False is also the answer for a file that existed and was opened, so the result alone does
    // not tell a caller that the save failed; the log line does.
    EXPECT_FALSE(link_.ACADOPEN(file, ""));
    EXPECT_FALSE(calls("Document.SaveAs").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(testing_env::scratchDir() + "/P1/NEU.DWG"));
    EXPECT_TRUE(logText().contains("Neue Zeichnung nicht gespeichert: " + file)) << logText().toStdString();
}

TEST_F(SimulatedAcad, UnloadArxComparesNormalisedNames) {
    attach({"--arx", "ventholm.arx,acadapp.arx"});
    // The name "ventholm" becomes VENTHOLM.ARX and matches the loaded ventholm.arx. X.ARX is not
    // among the loaded modules, so no unload is asked for it.
    link_.ACADUNLOADARX({"ventholm", "x.arx"});
    const auto unloads = calls("Application.UnloadArx");
    ASSERT_EQ(unloads.size(), 1);
    EXPECT_EQ(unloads[0].value(3), "VENTHOLM.ARX");
    // One reading of the list serves both names. This check has to come before the LISTARX below,
    // which adds a ListArx call of its own.
    EXPECT_EQ(calls("Application.ListArx").size(), 1);
    EXPECT_EQ(link_.ACADMETHOD(AcadOperation::LISTARX, {}).array(),
              (platform::com::VariantList{Variant("acadapp.arx")}));
}

TEST_F(SimulatedAcad, CommandRoutingByRelease) {
    struct Case {
        QStringList options;
        const char* version;
        // The kind of log line the command must leave behind; an empty text means that no command
        // may go out.
        const char* event;
    };
    const Case cases[] = {
        {{}, "15.05s", "COMMAND"},
        {{"--release", "14"}, "14.01", "DDE"},
        {{}, "13.0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TearDown();
        QFile::remove(log_);
        attach(c.options);
        // The version text, not the simulator's real release, picks the channel, so it is
        // overwritten after attach. The last case runs against the default simulator, and "13.0"
        // alone keeps the command back.
        link_.gcAcadVersion = c.version;
        link_.ACADCMD("(C:MENUINIT) ");
        // The caption is read and remembered even when the version allows no command.
        EXPECT_EQ(calls("Application.Caption").size(), 1);
        ASSERT_TRUE(link_.gcAcadCaption.has_value());
        EXPECT_TRUE(link_.gcAcadCaption->startsWith("AutoCAD Map"));
        const bool sent = *c.event != 0;
        EXPECT_EQ(commands(), sent ? QStringList{"(C:MENUINIT) "} : QStringList{});
        if (sent) {
            EXPECT_EQ(lines(c.event).size(), 1);
        }
        EXPECT_EQ(calls("Document.SendCommand").size(), QString(c.event) == "COMMAND" ? 1 : 0);
    }
}

// Both channels follow the same retry rule: a refusal counts as a failed attempt, and the command
// is sent again unchanged.
TEST_F(SimulatedAcad, RefusedCommandIsSentAgainUntilAccepted) {
    for (const char* release : {"15", "14"}) {
        SCOPED_TRACE(release);
        TearDown();
        QFile::remove(log_);
        attach({"--release", release, "--refuse", "MENUINIT", "--refuse-times", "3"});
        link_.ACADCMD("(C:MENUINIT) ");
        // Three refusals, then the fourth attempt is taken.
        if (QString(release) == "15") {
            EXPECT_EQ(calls("Document.SendCommand").size(), 4);
            EXPECT_EQ(lines("ERROR").size(), 3);
        } else {
            EXPECT_EQ(lines("DDE").size(), 4);
        }
        // Refused attempts are in this list too, so it holds 3 + 1 = 4 entries on either channel.
        EXPECT_EQ(commands().size(), 4);
    }
}

// The rule gives up when more than 60 seconds have passed since the start; exactly 60 still allows
// another attempt. With readings 0, 60.0, 60.1 the first failure sees 60.0 and tries again, the
// second sees 60.1 and stops, which makes two attempts.
TEST_F(SimulatedAcad, RetryCutOffAtSixtySecondsOnTheTestClock) {
    attach();
    control("SetBusy", {-1.0});
    struct Case {
        QList<double> readings;
        int attempts;
    };
    // Readings: the start time, then one after each failed attempt.
    const Case cases[] = {{{0, 60.0, 60.1}, 2}, {{0, 59.9, 60.1}, 2}, {{0, 60.1}, 1}, {{0, 30, 60, 60.05}, 3}};
    for (const Case& c : cases) {
        // Each attempt reads Application.ActiveDocument once, so the growth of this count is the
        // number of attempts. The log is not cleared between cases, hence the starting value.
        const int before = int(calls("Application.ActiveDocument").size());
        clock_.setReadings(c.readings);
        // A variable that could not be read comes back as False, not as Nothing.
        EXPECT_EQ(link_.ACADVAR("MEASUREMENT"), Variant(false));
        EXPECT_EQ(calls("Application.ActiveDocument").size() - before, c.attempts) << c.readings.last();
    }
    // The caption read of a command uses up the same 60 seconds: the first failed attempt
    // of the command ends it, and no caption is remembered.
    clock_.setReadings({0, 0, 60.1, 60.1});
    const int sendsBefore = int(calls("Application.ActiveDocument").size());
    link_.ACADCMD("(C:MENUINIT) ");
    EXPECT_FALSE(link_.gcAcadCaption.has_value());
    EXPECT_EQ(calls("Application.ActiveDocument").size() - sendsBefore, 1);
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(SimulatedAcad, HandleAndShowFindTheSimulatorsWindowByItsCaption) {
    // Zero stands for no window.
    EXPECT_EQ(link_.ACADHANDLE(), 0u);  // nothing attached, no command sent yet
    attach();
    const quint64 handle = link_.ACADHANDLE();
    EXPECT_NE(handle, 0u);
    link_.ACADSHOW();
    EXPECT_EQ(lines("WINDOW").size(), 1);
    // AutoCAD gone: the remembered caption names no window any more.
    link_.ACADCMD("(C:MENUINIT) ");
    ASSERT_TRUE(link_.gcAcadCaption.has_value());
    // Only the simulator ends here. The link keeps its remembered caption, and the log keeps its
    // one WINDOW line for the last check.
    TearDown();
    // The simulator's windows leave the desktop's list once its bus name is gone.
    EXPECT_TRUE(testing_env::waitFor([this] { return link_.ACADHANDLE() == 0u; }));
    // Without a window to find, ACADSHOW does nothing, so the count of WINDOW lines stays at 1.
    link_.ACADSHOW();
    EXPECT_EQ(lines("WINDOW").size(), 1);
}

TEST_F(SimulatedAcad, CrashedAcadIsGivenUpAtOnce) {
    attach();
    // Sending a command reads the caption first, so the simulator goes down in the middle of
    // ACADCMD.
    control("CrashOn", {QString("Caption")});
    const int reads = clock_.reads();
    link_.ACADCMD("(C:MENUINIT) ");
    // Readings of the clock stand for failed attempts. Fewer than ten show that the link stopped
    // because the program was gone and did not keep trying until the 60 seconds were over.
    EXPECT_LT(clock_.reads() - reads, 10);
    EXPECT_FALSE(link_.acadReachable());
    EXPECT_EQ(link_.ACADHANDLE(), 0u);
}

TEST_F(SimulatedAcad, PropertiesByRelease) {
    attach({"--release", "14"});
    link_.gcAcadVersion = "14.01";
    // Under release 14 this property reads as an empty text and setting it is dropped, both
    // without a call to AutoCAD. SUPPORTPATH is passed on and read back.
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::PRINTERSTYLESHEETPATH), Variant(QString()));
    link_.ACADSETPROPERTY(AcadProperty::PRINTERSTYLESHEETPATH, Variant("X"));
    link_.ACADSETPROPERTY(AcadProperty::SUPPORTPATH, Variant("A;B"));
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::SUPPORTPATH), Variant("A;B"));
    EXPECT_TRUE(calls("PreferencesFiles.PrinterStyleSheetPath").isEmpty());

    link_.gcAcadVersion = "13.0";  // no release: only caption, visibility and document
    const int before = int(lines("CALL").size());
    // Without a known release the answer is Nothing, unlike the empty text that release 14 gives
    // for its missing property.
    EXPECT_TRUE(link_.ACADGETPROPERTY(AcadProperty::SUPPORTPATH).isNothing());
    EXPECT_TRUE(link_.ACADGETPROPERTY(AcadProperty::Other).isNothing());
    EXPECT_EQ(lines("CALL").size(), before);
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::VISIBLE), Variant(false));
    link_.ACADSETPROPERTY(AcadProperty::VISIBLE, Variant(true));
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::VISIBLE), Variant(true));
    EXPECT_TRUE(link_.ACADGETPROPERTY(AcadProperty::CAPTION).isText());
}

TEST_F(SimulatedAcad, ChkOleOpenLooksUpTheRunningInstanceOnly) {
    // Nothing is registered yet. The three stages are not registered, registered, and running, and
    // only the last one gives true.
    EXPECT_FALSE(link_.CHKOLEOPEN());
    install();
    EXPECT_FALSE(link_.CHKOLEOPEN());  // registered but not running: nothing is started
    EXPECT_TRUE(lines("START").isEmpty());
    startRunning();
    EXPECT_TRUE(link_.CHKOLEOPEN());
}

TEST_F(SimulatedAcad, OperationTable) {
    attach({"--arx", "acadapp.arx"});
    link_.ACADMETHOD(AcadOperation::LOADARX, {Variant("objectdcl.arx"), Variant("ignored")});
    ASSERT_EQ(calls("Application.LoadArx").size(), 1);
    // Fields 0 to 2 describe the call and field 3 is the first argument; a second argument would
    // make the size 5.
    EXPECT_EQ(calls("Application.LoadArx")[0].size(), 4);  // only the first element goes on
    link_.ACADMETHOD(AcadOperation::ZOOMEXTENTS, {});
    EXPECT_EQ(calls("Viewport.ZoomExtents").size(), 1);
    const int before = int(lines("CALL").size());
    EXPECT_TRUE(link_.ACADMETHOD(AcadOperation::Other, {Variant("x")}).isNothing());
    EXPECT_EQ(lines("CALL").size(), before);
    // An operation that needs an argument and gets none fails every attempt until the rule
    // gives up (one reading per failure on this clock: 61 attempts).
    clock_.setReadings({0});
    const int reads = clock_.reads();
    EXPECT_TRUE(link_.ACADMETHOD(AcadOperation::SAVEAS, {}).isNothing());
    // After the scripted 0 the clock moves on by one second per reading. The failures see 1, 2 and
    // so on; 60 still allows another attempt and 61 ends the rule, which gives 61 readings after
    // the start.
    EXPECT_EQ(clock_.reads() - reads, 1 + 61);  // the start, then one reading per failure
    EXPECT_TRUE(calls("Document.SaveAs").isEmpty());
}

TEST_F(SimulatedAcad, DataThatWouldChangeAnExpressionIsLoggedAndNotSent) {
    attach();
    openLog();
    link_.sendLisp(LispCall("kv-open").string("C:\\P\\A.DWG"));
    // The line break would end the command line and leave the rest to be read as a command of its
    // own, so the whole call is refused. The next call fails on the blank in its function name.
    link_.sendLisp(LispCall("kv-open").string("A\n(command \"_QUIT\")"));
    link_.sendLisp(LispCall("kv open").string("A"));
    EXPECT_EQ(commands(), QStringList{"(kv-open \"C:\\\\P\\\\A.DWG\") "});
    EXPECT_EQ(logText().count("AutoCAD-Befehl abgelehnt: "), 2);
}

TEST_F(SimulatedAcad, StartLogLines) {
    // Installed but not running, so ACADSTART has to start the program itself and writes its start
    // lines.
    install();
    openLog();
    platform::gui::ModalScript script;
    link_.ACADSTART();
    const QString log = logText();
    EXPECT_TRUE(log.contains("Starte " + progId())) << log.toStdString();
    EXPECT_TRUE(log.contains("Aktuelles AutoCAD-Profil (vor AutoCAD-Start): Korvalin Marovelion 5"));
    EXPECT_TRUE(log.contains("Prüfe Supportpfad mit Ausgangsverzeichnis: " + link_.settings().sysPath));
    EXPECT_TRUE(log.contains("AcadSupportPath wird ergänzt um: "));
    EXPECT_TRUE(log.contains("PrinterStyleSheetPath wird geändert: "));
    // The product name holds MAROVELION: the DGM directory is logged, but without the
    // terrain-model module in it, it is not added.
    EXPECT_TRUE(log.contains("ChkAcadSupportPath cDGMPath: "));
    EXPECT_FALSE(link_.ACADGETPROPERTY(AcadProperty::SUPPORTPATH).text().contains("\\DGM"));
}

TEST(AcadVersionText, FromTheRegistry) {
    // With no registry entries both parts are empty and only the fixed text between them is left.
    EXPECT_EQ(AcadLink::GETACADVERSION(), ", Release ");
    Class_HKLM hklm;
    // The lookup follows a chain: CurVer of AutoCAD names R15.0, CurVer of that key names
    // ACAD-1:407, and the product name and release are read there.
    hklm.WriteString("Software\\Autodesk\\AutoCAD", "CurVer", "R15.0");
    hklm.WriteString("Software\\Autodesk\\AutoCAD\\R15.0", "CurVer", "ACAD-1:407");
    hklm.WriteString("Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:407", "ProductName", "AutoCAD Map 2000i");
    hklm.WriteString("Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:407", "Release", "15.0.1");
    EXPECT_EQ(AcadLink::GETACADVERSION(), "AutoCAD Map 2000i, Release 15.0.1");
}

TEST(AcadProgId, FollowsTheSettingAndNamesOneServer) {
    AcadLink link;
    QString version;
    // The setting is read through a reference to the local variable, so the change below shows
    // that progId asks for it on each call and keeps no earlier answer.
    link.settings().ini = [&](const QString&, const QString&) { return version; };
    EXPECT_EQ(link.progId(), "AutoCAD.Application");
    version = "15";
    EXPECT_EQ(link.progId(), "AutoCAD.Application.15");
    // The version suffix changes the ProgID but not the bus name, so both spellings reach the same
    // server.
    EXPECT_EQ(*platform::com::busNameForProgId(link.progId()), *platform::com::busNameForProgId("AutoCAD.Application"));
}

}  // namespace
}  // namespace marovelion::testing
