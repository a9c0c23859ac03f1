// The AutoCAD start against the simulator as a separate process.
#include "app/core/cad/acad_sim_test_support.h"

#include "lib/global_store.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>
#include <QThread>

using namespace marovelion;

namespace marovelion::testing {
namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

// Has to name the same key as kRegistryRoot, or the values written by the tests would not reach
// ACADSTART.
const QString kRoot = "SOFTWARE\\Veldrak\\Korvalin\\Marovelion5";
// The part before Profiles must be the current product of release 15, because ACADSTART builds its
// key from that value.
const QString kProfiles = "Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:407\\Profiles";

// One combination of stored settings and the profile that must win. An empty string stands for a
// setting that is not written at all.
struct StartCase {
    const char* registryProfile;
    const char* iniProfile;
    const char* tbUnload;
    const char* expectedProfile;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.expectedProfile; }

class AcadStart : public SimulatedAcad, public ::testing::WithParamInterface<StartCase> {};

TEST_P(AcadStart, ChoosesTheProfileCompletesTheSupportPathWithOneRestartAndLoadsTheModules) {
    const StartCase& c = GetParam();
    Class_HKCU hkcu;
    // Tests the first character, so "" writes nothing. ReadAcadPreferences then finds no stored
    // profile and asks the INI settings.
    if (*c.registryProfile) hkcu.WriteString(kRoot + "\\Extras", "ACAD-Profil", c.registryProfile);
    if (*c.tbUnload) hkcu.WriteString(kRoot + "\\Extras", "TB_BASIS_UNLOAD", c.tbUnload);
    if (*c.iniProfile) ini_["ACAD/PROFIL"] = c.iniProfile;
    install();

    // Collects the message boxes raised during the start, so it has to exist before the call.
    ModalScript script;
    link_.ACADSTART();

    EXPECT_EQ(link_.gcAcadVersion, "15.0s (LMS Tech)");
    ASSERT_FALSE(link_.OACAD.isNull());
    EXPECT_TRUE(GetGlobal("OACAD").isValid());

    // The profile was unknown: copied from the active one, then made active.
    const auto copies = calls("PreferencesProfiles.CopyProfile");
    // Fatal, because the next line indexes the list. One copy for two passes shows that the second
    // pass found the profile made by the first.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].value(4), c.expectedProfile);
    EXPECT_TRUE(hkcu.Get_SubKey_ValueNames(kProfiles).contains(c.expectedProfile));
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::ACTIVEPROFILE).text(), c.expectedProfile);

    // The first pass added the program's directories and restarted AutoCAD once; the
    // second pass found them.
    EXPECT_EQ(lines("START").size(), 2);
    EXPECT_EQ(lines("QUIT").size(), 1);
    // Ten seconds is the wait of the release 15 branch; a single entry means a single restart.
    EXPECT_EQ(clock_.sleeps(), QList<double>{10.0});
    const auto boxes = script.requests(ModalKind::MessageBox);
    // The only box is the one announcing the path change. No question about quitting follows,
    // since the link created this AutoCAD itself.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "AutoCAD Support-Pfad");
    const QString support = link_.ACADGETPROPERTY(AcadProperty::SUPPORTPATH).text();
    const QString sys = link_.settings().sysPath.chopped(1);
    // The new entries must stand in front of the path AutoCAD already had, with SYS as the first
    // of them.
    EXPECT_TRUE(support.startsWith(sys + ";")) << support.toStdString();
    QString usr = sys;
    usr.replace("\\SYS", "\\USR");
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::PRINTERSTYLESHEETPATH).text(), usr);

    QStringList expected;
    // Just the case with "1" expects the unload; "0" and an unset value both expect the three
    // loads alone. The blank that ends each string is part of the command, and AutoCAD's command
    // line takes it as Enter.
    if (QString(c.tbUnload) == "1") expected << "(arxunload \"tbbasis\") ";
    expected << "(arxload \"objectdcl.arx\") "
             << "(vl-load-all \"marovelion.vlx\") "
             << "(C:MENUINIT) ";
    EXPECT_EQ(commands(), expected);
}

// The three cases walk down the order of precedence: neither source set gives the default name,
// the INI alone gives its own profile, and a registry value beats the INI.
INSTANTIATE_TEST_SUITE_P(Profiles, AcadStart,
                         ::testing::Values(StartCase{"", "", "", "Korvalin Marovelion 5"},
                                           StartCase{"", "Aus INI", "1", "Aus INI"},
                                           StartCase{"Aus Registry", "Aus INI", "0", "Aus Registry"}),
                         [](const auto& info) {
                             // Names follow the position in the list above, so both have to change
                             // together. A fourth case would also be called RegistryProfileWins,
                             // and GoogleTest demands unique names.
                             return std::string(info.index == 0   ? "DefaultProfile"
                                                : info.index == 1 ? "IniProfileTopobaseUnload"
                                                                  : "RegistryProfileWins");
                         });

TEST_F(SimulatedAcad, VersionIsWaitedForWhileAcadIsStillStarting) {
    // Busy for a while after its start: the version reads fail and are repeated. The clock
    // moves slowly, so that the wait outlasts the busy spell.
    install({"--busy", "0.5"});
    // The limit of 120 seconds is measured on this test clock, not in real time, so its pace
    // decides whether the simulator recovers before ACADSTART gives up.
    clock_.setStep(0.0001);
    ModalScript script;
    link_.ACADSTART();
    EXPECT_EQ(link_.gcAcadVersion, "15.0s (LMS Tech)");
    // Proves that some calls did fail; without it the test would also pass against a simulator
    // that answered at once.
    EXPECT_GT(lines("ERROR").size(), 0);
    EXPECT_EQ(commands().size(), 3);
}

TEST_F(SimulatedAcad, KnownProfileIsPreselectedAndNotCopied) {
    install();
    Class_HKCU hkcu;
    // The subkey below Profiles is what makes the name known. The first test starts with the same
    // default name but without this key, and there the profile has to be copied.
    hkcu.CreateKey(kProfiles + "\\Korvalin Marovelion 5\\General");
    ModalScript script;
    link_.ACADSTART();
    // The empty value name addresses the key's default value, where ACADSTART puts the
    // preselection.
    EXPECT_EQ(hkcu.GetString(kProfiles, ""), "Korvalin Marovelion 5");
    EXPECT_TRUE(calls("PreferencesProfiles.CopyProfile").isEmpty());
    // The simulator started with the preselected profile already active.
    const auto puts = calls("PreferencesProfiles.ActiveProfile");
    ASSERT_FALSE(puts.isEmpty());
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::ACTIVEPROFILE).text(), "Korvalin Marovelion 5");
}

// A preselection the user's settings cannot take (their writers' lock cannot be taken: a
// directory stands in its file's place) is told with the reason; the start goes on and makes
// the profile the active one after AutoCAD's start.
TEST_F(SimulatedAcad, APreselectionTheSettingsCannotTakeIsToldAndTheStartGoesOn) {
    install();
    openLog();
    Class_HKCU hkcu;
    ASSERT_EQ(hkcu.CreateKey(kProfiles + "\\Korvalin Marovelion 5\\General"), 0);
    // Written while the registry still takes writes. It gives the default value a known content
    // that must survive the failed preselection.
    ASSERT_EQ(hkcu.WriteString(kProfiles, "", "Andere"), 0);
    const QString lock = platform::registry::hiveFilePath(platform::registry::Root::CurrentUser) + ".lock";
    // A directory cannot be created where a file of that name stands, so a lock file left by the
    // writes above has to go first.
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    ModalScript script;
    link_.ACADSTART();
    // Cleared straight after the start and before the checks, so that a failing assertion further
    // down does not leave the user's hive blocked.
    ASSERT_TRUE(QDir().rmdir(lock));
    // The start may raise other boxes, such as the one about the support path, so only those with
    // the caption of the start warning are counted.
    std::vector<platform::gui::ModalRequest> boxes;
    for (const auto& r : script.requests(ModalKind::MessageBox))
        if (r.caption == "Start von AutoCAD") boxes.push_back(r);
    ASSERT_EQ(boxes.size(), 1u);
    // Compares the beginning only: the reason that follows the blank line is checked by its first
    // words.
    EXPECT_TRUE(boxes[0].text.startsWith(
        "Ich konnte das AutoCAD-Profil \u201EKorvalin Marovelion 5\u201C nicht für den Start von AutoCAD "
        "vorwählen.\r\n\r\nDie Registrierungsdatei"))
        << boxes[0].text.toStdString();
    // The two profiles differ on purpose: the registry keeps the old preselection, while the
    // running AutoCAD has the wanted profile active.
    EXPECT_EQ(hkcu.GetString(kProfiles, ""), "Andere");
    ASSERT_FALSE(link_.OACAD.isNull());
    EXPECT_EQ(link_.ACADGETPROPERTY(AcadProperty::ACTIVEPROFILE).text(), "Korvalin Marovelion 5");
    EXPECT_TRUE(logText().contains("AutoCAD-Profil nicht vorgewählt: Die Registrierungsdatei"))
        << qPrintable(logText());
}

TEST_F(SimulatedAcad, RunningAcadIsOnlyQuitForTheRestartWhenTheUserAgrees) {
    for (int answer : {platform::gui::IDNO, platform::gui::IDYES}) {
        SCOPED_TRACE(answer);
        // GoogleTest does not renew the fixture between rounds of a loop, so it is done by hand.
        // TearDown therefore has to bear being called before anything is installed and once more
        // at the end of the test.
        TearDown();
        // The START and QUIT lines counted below must come from this round alone.
        QFile::remove(log_);
        // The round before has made the profile known. Both keys are removed, the inner one first,
        // so that each round begins with an unknown profile.
        Class_HKCU().DeleteSubKey(kProfiles + "\\Korvalin Marovelion 5\\General");
        Class_HKCU().DeleteSubKey(kProfiles + "\\Korvalin Marovelion 5");
        install();
        // With an instance already up, bindRunning succeeds and ACADSTART has to ask before it
        // quits anything.
        startRunning();
        ModalScript script;
        // Answers are given in the order of the boxes: OK for the announced path change, then the
        // answer under test for the restart question.
        script.pushButton(platform::gui::IDOK).pushButton(answer);
        link_.ACADSTART();
        const auto boxes = script.requests(ModalKind::MessageBox);
        // Two boxes also after a yes: the second pass finds the path complete and announces
        // nothing more.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].caption, "AutoCAD Supportpfad");
        // The style also carries bits for the icon and others; the mask leaves the buttons.
        EXPECT_EQ(boxes[1].style & platform::gui::kButtonMask, unsigned(platform::gui::MB_YESNO));
        const bool restarted = answer == platform::gui::IDYES;
        EXPECT_EQ(lines("QUIT").size(), restarted ? 1 : 0);
        // One START belongs to startRunning itself. A yes adds the restarted instance, a no adds
        // none.
        EXPECT_EQ(lines("START").size(), restarted ? 2 : 1);
        EXPECT_EQ(clock_.sleeps().size(), restarted ? 1 : 0);
        // The loads are sent after a refusal too, to the AutoCAD that keeps running.
        EXPECT_EQ(commands().size(), 3);
    }
}

TEST_F(SimulatedAcad, Release14RestartShowsTheInformationBetweenQuitAndWait) {
    install({"--release", "14"});
    ModalScript script;
    link_.ACADSTART();
    EXPECT_EQ(link_.gcAcadVersion, "14.01");
    EXPECT_EQ(lines("QUIT").size(), 1);
    // Five seconds mark the release 14 branch, against ten for release 15.
    EXPECT_EQ(clock_.sleeps(), QList<double>{5.0});
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "AutoCAD Support-Pfad");
    // The captions differ by a hyphen: "Support-Pfad" belongs to the path check, "Supportpfad" to
    // the restart in ACADSTART.
    EXPECT_EQ(boxes[1].caption, "AutoCAD Supportpfad");
    EXPECT_EQ(boxes[1].text,
              "Die Änderungen im Supportpfad werden erst nach einem Neustart von AutoCAD Map wirksam.\r\n"
              "Ich entferne jetzt AutoCAD Map aus dem Speicher und lade es dann neu.");
    // Release 14: the profile through Preferences.ActiveProfile, the loads through DDE.
    EXPECT_FALSE(calls("Preferences.ActiveProfile").isEmpty());
    EXPECT_EQ(lines("DDE").size(), 3);
    EXPECT_TRUE(lines("COMMAND").isEmpty());
}

TEST_F(SimulatedAcad, NoAcadWithLoadMapZeroOrNotInstalledDoesNotWait) {
    // install() is not called here, so no AutoCAD is set up in either round. The rounds differ in
    // whether a start is attempted at all.
    for (bool loadMap0 : {true, false}) {
        ini_.clear();
        // Keys in ini_ are the section and the name in capitals, although ACADSTART asks for
        // System and LoadMap.
        if (loadMap0)
            ini_["SYSTEM/LOADMAP"] = "0";
        else
            ini_["SYSTEM/ACADVERSION"] = scope_.toUpper();  // registered by nobody
        link_.gcAcadVersion = "15.0s";                      // a version kept from an earlier start
        ModalScript script;
        // Clock readings serve as the measure of waiting: a call that waits keeps asking for the
        // time, so a wait shows up as a large difference.
        const int readsBefore = clock_.reads();
        link_.ACADSTART();
        EXPECT_TRUE(link_.OACAD.isNull());
        EXPECT_FALSE(GetGlobal("OACAD").isValid());
        EXPECT_LT(clock_.reads() - readsBefore, 20) << "the calls waited out their 60 seconds";
        // The release check runs in either case (nothing is installed: its two warnings).
        std::vector<platform::gui::ModalRequest> boxes;
        // Separates the boxes of the release check from those of the start, so that each group can
        // be counted by itself.
        for (const auto& r : script.requests(ModalKind::MessageBox))
            if (r.caption != "AutoCAD - Start") boxes.push_back(r);
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size() - boxes.size(), 2u);
        if (loadMap0) {
            // With LoadMap at 0 nothing is attempted, so there is no failure to report. The
            // release check still gives its two warnings because it runs before LoadMap is read.
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Start von AutoCAD");
            EXPECT_EQ(boxes[0].text,
                      "Ich konnte AutoCAD Map nicht starten\r\nBitte überprüfen Sie, ob AutoCAD Map korrekt "
                      "installiert ist und ohne Fehlermeldungen startet");
        }
    }
}

// One state of the machine's registry with the answer, the boxes and the two CurVer values
// expected after the check. setUp fills the registry; curVer is the release family and product the
// entry below R15.0.
struct CurVerCase {
    const char* name;
    std::function<void(Class_HKLM&)> setUp;
    bool answer;
    QStringList boxTexts;  // each without the registry's reason below it
    const char* curVer;
    const char* product;
    bool reasonTold = false;  // the last box ends with the reason why the registry took no write
};

void PrintTo(const CurVerCase& c, std::ostream* os) { *os << c.name; }

class ChkAcadCurVer : public ::testing::TestWithParam<CurVerCase> {};

TEST_P(ChkAcadCurVer, BoxesAndRegistry) {
    const CurVerCase& c = GetParam();
    Class_HKLM hklm;
    // Runs before the check and may also block further writes, so everything a case needs in the
    // registry has to be written in it.
    c.setUp(hklm);
    ModalScript script;
    AcadLink link;
    EXPECT_EQ(link.CHKACADCURVER(), c.answer);
    QStringList texts;
    QString reason;
    for (const auto& r : script.requests(ModalKind::MessageBox)) {
        EXPECT_EQ(r.caption, "AutoCAD - Start");
        // Splits at the first blank line: "A\r\n\r\nB" gives the text A and the reason B. A box
        // without a blank line leaves the reason empty.
        texts << r.text.section("\r\n\r\n", 0, 0);
        // Overwritten by each box, so the reason checked below is that of the last one.
        reason = r.text.section("\r\n\r\n", 1);
    }
    // Comparing whole lists also checks the number of boxes and their order.
    EXPECT_EQ(texts, c.boxTexts);
    if (c.reasonTold)
        EXPECT_TRUE(reason.startsWith("Die Registrierungsdatei")) << reason.toStdString();
    else
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    // A value that does not exist reads as an empty string, which is how the case without release
    // 15 states its product.
    EXPECT_EQ(hklm.GetString("Software\\Autodesk\\AutoCAD", "CurVer"), c.curVer);
    EXPECT_EQ(hklm.GetString("Software\\Autodesk\\AutoCAD\\R15.0", "CurVer"), c.product);
}

// Writes a machine with releases 14 and 15 side by side: cur is the current family, current the
// current product of release 15, and list pairs product keys with product names.
void products(Class_HKLM& r, const QString& cur, const QString& current, QList<QPair<QString, QString>> list) {
    r.WriteString("Software\\Autodesk\\AutoCAD", "CurVer", cur);
    r.CreateKey("Software\\Autodesk\\AutoCAD\\R14.0");
    // A null string leaves the value out altogether, while an empty one would be written as such.
    if (!current.isNull()) r.WriteString("Software\\Autodesk\\AutoCAD\\R15.0", "CurVer", current);
    for (const auto& [key, name] : list)
        r.WriteString("Software\\Autodesk\\AutoCAD\\R15.0\\" + key, "ProductName", name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChkAcadCurVer,
    ::testing::Values(
        CurVerCase{"MapCurrent",
                   [](Class_HKLM& r) {
                       // Family and product are both right already, so the check has to stay
                       // silent and change nothing.
                       products(r, "R15.0", "A:1", {{"A:1", "AutoCAD Map 2000"}});
                   },
                   true,
                   {},
                   "R15.0",
                   "A:1"},
        CurVerCase{"OldReleaseCurrent",
                   [](Class_HKLM& r) {
                       // Only the family is wrong. It moves from R14.0 to R15.0 while the product
                       // A:1 stays.
                       products(r, "R14.0", "A:1", {{"A:1", "AutoCAD Map 2000"}});
                   },
                   true,
                   {"Sie haben zuletzt mit einer alten AutoCAD-Version gearbeitet.\r\nIch habe die AutoCAD 2000 - "
                    "Produktfamilie als aktuelle Version gesetzt!"},
                   "R15.0",
                   "A:1"},
        CurVerCase{
            "NoRelease15",
            [](Class_HKLM& r) { r.WriteString("Software\\Autodesk\\AutoCAD", "CurVer", "R14.0"); },
            false,
            {"Ich habe keine gültige AutoCAD Map oder LDDT-Version gefunden!\r\nBitte überprüfen Sie die Installation!",
             "Ich habe keine gültige AutoCAD Map-Version gefunden!\r\nBitte überprüfen Sie die Installation!"},
            "R14.0",
            ""},
        CurVerCase{"PlainProductCurrentTwoMapProducts",
                   [](Class_HKLM& r) {
                       // The current product is plain AutoCAD and two others qualify by name. The
                       // expected choice is M:1, and the box must name that product.
                       products(r, "R15.0", "P:1",
                                {{"P:1", "AutoCAD 2000"}, {"M:1", "AutoCAD Map 2000i"}, {"L:1", "Land Desktop 3"}});
                   },
                   true,
                   {"Die zuletzt geöffnete Sitzung war keine AutoCAD Map- oder LDT-Sitzung.\r\nIch habe AutoCAD Map "
                    "2000i aktuell gesetzt!"},
                   "R15.0",
                   "M:1"},
        CurVerCase{"NoMapProductAtAll",
                   [](Class_HKLM& r) {
                       // With no Map product to switch to, the answer is still true, no box
                       // appears and P:1 stays current.
                       products(r, "R15.0", "P:1", {{"P:1", "AutoCAD 2000"}});
                   },
                   true,
                   {},
                   "R15.0",
                   "P:1"},
        // The machine's hive is the administrator's: a user's write of it does not take, and the
        // box says so instead of that the release was set.
        CurVerCase{"OldReleaseCurrentMachineHiveNotWritable",
                   [](Class_HKLM& r) {
                       // The registry is filled first, since the blocked lock below stops every
                       // later write, the one under test included.
                       products(r, "R14.0", "A:1", {{"A:1", "AutoCAD Map 2000"}});
                       // Its writers' lock cannot be taken: a directory stands in its file's place.
                       const QString lock =
                           platform::registry::hiveFilePath(platform::registry::Root::LocalMachine) + ".lock";
                       QFile::remove(lock);
                       QDir().mkpath(lock);
                   },
                   false,
                   {"Sie haben zuletzt mit einer alten AutoCAD-Version gearbeitet.\r\nIch konnte die AutoCAD 2000 - "
                    "Produktfamilie nicht als aktuelle Version setzen!\r\nBitte starten Sie erst AutoCAD Map oder "
                    "Land Desktop und\r\nöffnen Sie dann erneut Korvalin Marovelion 5!"},
                   "R14.0",
                   "A:1",
                   true},
        // The same for the product: the box asks the user to start the Map product first, names
        // the reason, and the answer is that no Map product was made current.
        CurVerCase{"PlainProductCurrentMachineHiveNotWritable",
                   [](Class_HKLM& r) {
                       // The family is right here, so the write that fails is the one for the
                       // product: P:1 has to stay current although M:1 is available.
                       products(r, "R15.0", "P:1", {{"P:1", "AutoCAD 2000"}, {"M:1", "AutoCAD Map 2000i"}});
                       const QString lock =
                           platform::registry::hiveFilePath(platform::registry::Root::LocalMachine) + ".lock";
                       QFile::remove(lock);
                       QDir().mkpath(lock);
                   },
                   false,
                   {"Die zuletzt geöffnete Sitzung war keine AutoCAD Map- oder LDT-Sitzung.\r\nBitte starten Sie "
                    "erst AutoCAD Map oder Land Desktop und\r\nöffnen Sie dann erneut Korvalin Marovelion 5!"},
                   "R15.0",
                   "P:1",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// A support path that cannot be read (every call of the member fails) stays as it is: no box
// about an extended path, no write of ours alone in its place, no restart for it.
TEST_F(SimulatedAcad, AnUnreadableSupportPathIsLeftAlone) {
    // Names the member without a prefix, so reading fails as well as writing; the test after this
    // one blocks the writes alone.
    install({"--fail-on", "SupportPath"});
    ModalScript script;
    link_.ACADSTART();
    ASSERT_FALSE(link_.OACAD.isNull());
    // Calls to the member may be reads or writes. The third field of a record tells them apart,
    // and only writes are collected.
    QList<QStringList> puts;
    for (const QStringList& c : calls("PreferencesFiles.SupportPath"))
        if (c.value(2) == QLatin1String("put")) puts << c;
    // Without this check the test would also pass if the support path had never been asked for.
    EXPECT_FALSE(calls("PreferencesFiles.SupportPath").isEmpty()) << "the path was not even read";
    EXPECT_TRUE(puts.isEmpty()) << qPrintable(puts.value(0).join(u' '));
    EXPECT_EQ(lines("START").size(), 1);
    for (const auto& box : script.requests(ModalKind::MessageBox))
        EXPECT_NE(box.caption, QStringLiteral("AutoCAD Support-Pfad"));
}

TEST_F(SimulatedAcad, ASupportPathTheCadProgramWillNotTakeIsToldAndNeedsNoRestart) {
    // Reading works and writing fails, so the missing entries are found and announced before
    // AutoCAD refuses them.
    install({"--fail-on", "put:SupportPath"});
    ModalScript script;
    link_.ACADSTART();
    ASSERT_FALSE(link_.OACAD.isNull());
    // A restart would bring nothing here, as the path that AutoCAD would load is unchanged.
    EXPECT_EQ(lines("START").size(), 1) << "AutoCAD was quit for a path it did not take";
    EXPECT_TRUE(calls("Application.Quit").isEmpty());
    QStringList captions;
    QString told;
    for (const auto& box : script.requests(ModalKind::MessageBox)) {
        captions << box.caption;
        if (box.text.startsWith("AutoCAD hat die Änderung des Supportpfads nicht übernommen!")) told = box.text;
    }
    // First the announcement, then the refusal, both under the same caption.
    EXPECT_EQ(captions, (QStringList{"AutoCAD Support-Pfad", "AutoCAD Support-Pfad"}));
    // The refusal lists the entries one to a line, each followed by a semicolon; SYS is looked for
    // without its closing backslash.
    EXPECT_TRUE(told.contains(link_.settings().sysPath.chopped(1) + ";\r\n")) << told.toStdString();
}

}  // namespace
}  // namespace marovelion::testing
