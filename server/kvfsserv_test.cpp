// The application object of KVFSServ in this process: registration and switches, the request
// log, the standard properties, malformed calls and the error handler. The members over the
// designation table and over the code table are tested beside their sources.
#include "server/kvfsserv.h"

#include "app/catalogue/db_obj_verw.h"

#include "app/catalogue/db_code_update.h"
#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_ole_error.h"
#include "lib/class_registry.h"
#include "platform/com/malformed_calls.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/registry/registry.h"
#include "platform/sys/computer_name.h"
#include "platform/xbase/table.h"
#include "server/kvfs_test_fixture.h"
#include "server/server_registration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace marovelion;
using kvfs_testing::logLines;
using kvfs_testing::logName;
using kvfs_testing::readAll;
using platform::Result;
using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;
namespace gui = platform::gui;

namespace {

// An empty answer does not show that a key is missing: the keys without a value in the
// registration test read as empty too, so those are checked with keyExists as well.
QString hkcr(const QString& key) { return Class_HKCR().GetString(key, QString()); }
bool keyExists(const QString& key) {
    return platform::registry::openKey(platform::registry::Root::ClassesRoot, key) == platform::registry::kSuccess;
}

const QString kClsid = QLatin1String(CLSID_KVFSSERV);

// --- Registration and switches ------------------------------------------------------------------

TEST_F(KvfsServTest, EveryStartWritesTheSixteenEntriesWithAQuotedCommandLine) {
    // The script has to exist before start(), so that a box shown during the start is recorded;
    // the check for no boxes at the end rests on that.
    gui::ModalScript script;
    start();
    // The quotes keep a program path with blanks together as one argument; /Automation stays
    // outside them.
    const QString command = u'"' + program_ + QStringLiteral("\" /Automation");
    // Twelve keys with a text are compared here and three without one below. The Implemented
    // Categories key is implied by its subkey, which makes sixteen.
    const struct {
        QString key;
        QString value;
    } entries[] = {
        {"KVFSServ.Application.2", "_MarovActiveXServer"},
        {"KVFSServ.Application.2\\CLSID", kClsid},
        {"KVFSServ.Application", "_MarovActiveXServer"},
        {"KVFSServ.Application\\CLSID", kClsid},
        {"KVFSServ.Application\\CurVer", "KVFSServ.Application.2"},
        {"CLSID\\" + kClsid, "_MarovActiveXServer"},
        {"CLSID\\" + kClsid + "\\LocalServer", command},
        {"CLSID\\" + kClsid + "\\LocalServer32", command},
        {"CLSID\\" + kClsid + "\\ProgID", "KVFSServ.Application.2"},
        {"CLSID\\" + kClsid + "\\VersionIndependentProgID", "KVFSServ.Application"},
        {"APPID\\" + kClsid, "_MarovActiveXServer"},
        {"APPID\\KVFSSERV\\APPID", kClsid},
    };
    for (const auto& e : entries) EXPECT_EQ(hkcr(e.key), e.value) << qPrintable(e.key);
    for (const QString& key : {"CLSID\\" + kClsid + "\\Programmable",
                               "CLSID\\" + kClsid + "\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}",
                               QStringLiteral("APPID\\KVFSSERV")}) {
        EXPECT_TRUE(keyExists(key)) << qPrintable(key);
        EXPECT_EQ(hkcr(key), QString()) << qPrintable(key);
    }
    EXPECT_TRUE(script.requests(gui::ModalKind::MessageBox).empty());
    EXPECT_FALSE(app_->registrationExit());
}

// One start and the state it must leave behind. The registry is read after the constructor has
// returned, so only the end result of several switches counts, not the steps between.
struct SwitchCase {
    const char* name;
    QStringList arguments;
    bool exits;           // the start ends after the switches
    const char* program;  // file name of the program
    bool registered;      // the entries are there afterwards
    const char* box;      // text of the box, "" for none
};

// Googletest finds this by the type of its argument and prints the case name in failure messages
// instead of the bytes of the struct.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class KvfsSwitchTest : public KvfsServTest, public ::testing::WithParamInterface<SwitchCase> {};

// Builds the KVFSSERV object itself instead of calling start(), because each case brings its own
// program name and arguments.
TEST_P(KvfsSwitchTest, SwitchesRegisterOrUnregisterAndEndTheStart) {
    const SwitchCase& c = GetParam();
    gui::ModalScript script;
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    program_ = kvfs_testing::programIn(dir_, QString::fromLatin1(c.program));
    // The program path comes first in the list, as in argv, and the switches follow it.
    app_ = std::make_unique<KVFSSERV>(QStringList{program_} + c.arguments, program_);
    EXPECT_EQ(app_->registrationExit(), c.exits);
    // Two places stand for the whole set: a value below the ProgID and a key without a value below
    // the CLSID. Both must agree with the case, so neither branch can be left behind or forgotten.
    EXPECT_EQ(!hkcr(QStringLiteral("KVFSServ.Application\\CLSID")).isEmpty(), c.registered);
    EXPECT_EQ(keyExists("CLSID\\" + kClsid + "\\Implemented Categories"), c.registered);
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    if (QString::fromLatin1(c.box).isEmpty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        // Fatal on purpose, because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Command Line Switch Processing"));
        EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.box));
    }
    // After a switch there is no component and no start-up work.
    EXPECT_EQ(app_->comComponent() == nullptr, c.exits);
    EXPECT_EQ(app_->workDir().isEmpty(), c.exits);
}

// The spellings mix case and use both "-" and "/" as lead-in. The REGSERVER pair works silently,
// while REGISTER and UNREGISTER report in a box. With /REGISTER and -UNREGSERVER together the
// entries are gone at the end and no box appears. The program named KVFSServ.dbg reports success
// but leaves no entries. /Automation, which the registered command line carries, lets the start go
// on.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvfsSwitchTest,
    ::testing::Values(
        SwitchCase{"none", {}, false, "KVFSServ", true, ""},
        SwitchCase{"regserver", {"-regserver"}, true, "KVFSServ", true, ""},
        SwitchCase{"unregister", {"/UNREGISTER"}, true, "KVFSServ", false, "Server successfully unregistered!"},
        SwitchCase{"register", {"/Register"}, true, "KVFSServ", true, "Server successfully registered!"},
        SwitchCase{"registerThenUnregserver", {"/REGISTER", "-UNREGSERVER"}, true, "KVFSServ", false, ""},
        SwitchCase{"debugBuild", {"/REGISTER"}, true, "KVFSServ.dbg", false, "Server successfully registered!"},
        SwitchCase{"automationIsNoSwitch", {"/Automation"}, false, "KVFSServ", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The request log ------------------------------------------------------------------------------

TEST_F(KvfsServTest, TheRequestLogNamesTheComputerAndTheStartUp) {
    start();
    // The work directory is kept in upper case with a closing backslash, unlike FULLNAMEDIRECTORY,
    // which keeps the case of the path.
    EXPECT_EQ(app_->workDir(), platform::fs::windowsPath(dir_).toUpper() + u'\\');
    const QStringList lines = logLines(dir_);
    // Fatal, because six lines are read by index below; the whole log is printed if it is shorter.
    ASSERT_GE(lines.size(), 6) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(lines[0], QStringLiteral("Starte Protokoll..."));
    EXPECT_EQ(lines[1], QStringLiteral("ActiveX-Anfrage: OpenServer KVNT0000"));
    // This line stands between the OpenServer request and its result, which pins that the list is
    // refreshed as part of opening and not after it.
    EXPECT_EQ(lines[2], QStringLiteral("ActiveX-Anfrage: RefreshObjList"));
    EXPECT_EQ(lines[3], QStringLiteral("ActiveX-Anfrage: OpenServer KVNT0000 Ergebnis: Erfolg"));
    EXPECT_EQ(lines[4], QStringLiteral("DBOBJVERW initialisiert!"));
    EXPECT_EQ(lines[5], QStringLiteral("KVFSSERV initialisiert!"));
    // logLines gives the lines without the computer name, so the raw text is read here. The tab
    // after the name keeps a longer name that merely begins the same from passing.
    const QString raw = readAll(logName(dir_));
    EXPECT_TRUE(raw.section(QStringLiteral("\r\n"), 0, 0).contains(::ComputerName() + u'\t'));
}

TEST_F(KvfsServTest, WithoutDBLoggingNoLogIsMade) {
    // Text that is not a number switches the log off just as "0" and an empty setting do.
    for (const QString& setting : {QStringLiteral("0"), QString(""), QStringLiteral("ja")}) {
        SCOPED_TRACE(setting.toStdString());
        // Each round gets a directory of its own, so a log file found there can only come from
        // this round.
        dir_ = testing_env::freshDir(QStringLiteral("KVFS") + setting);
        start({}, setting);
        EXPECT_EQ(text("SEEK", {"01100"}), QStringLiteral("1"));
        EXPECT_FALSE(QFile::exists(logName(dir_)));
        // The server of this round is destroyed before the next round moves dir_ and starts
        // another.
        app_.reset();
    }
}

TEST_F(KvfsServTest, TheLogGrowsAcrossRunsAndStopsAfterCloseLog) {
    start();
    text("SEEK", {"01100"});
    const int first = logLines(dir_).size();
    // Without this reset both objects would exist for a moment, since make_unique builds the new
    // one before the assignment destroys the old one.
    app_.reset();
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    // A second run in the same directory must append: a log begun afresh would not exceed the
    // first count.
    EXPECT_GT(logLines(dir_).size(), first);
    call("CLOSELOG");
    const int closed = logLines(dir_).size();
    // After CLOSELOG neither the line of a request nor an explicit LOGGING may reach the file, so
    // the count stays as it was.
    text("SEEK", {"01100"});
    call("LOGGING", {"noch eine Zeile"});
    EXPECT_EQ(logLines(dir_).size(), closed);
    EXPECT_FALSE(app_->logOpen());
}

TEST_F(KvfsServTest, AClientsTextCannotWriteALineOfItsOwn) {
    start();
    // The text tries to end its line and begin one that looks genuine. CR and LF each turn into a
    // blank, hence the two blanks after "eins" in the expected line, while the tab is kept. The
    // single LF in the SEEK text gives one blank.
    call("LOGGING", {"eins\r\n01.01.2026 00:00:00 FREMD\tzwei"});
    text("SEEK", {"011\n00"});
    const QStringList lines = logLines(dir_);
    EXPECT_TRUE(lines.contains(QStringLiteral("eins  01.01.2026 00:00:00 FREMD\tzwei")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: Seek 011 00")));
}

TEST_F(KvfsServTest, MalformedCallsFailWithTheLayersErrorAndAreLoggedWithoutTheirValues) {
    start();
    using platform::com::testsupport::MalformedCall;
    // Each row holds member, kind of call, arguments and a part of the expected error text.
    // Writing the read-only NAME counts as an unknown element, not as a wrong type. 1 << 40 is
    // 1099511627776 and does not fit 32 bits; it must be refused, not cut down. The last row
    // passes one argument that is itself a list, hence the nested VariantList.
    const std::vector<MalformedCall> calls = {
        {"NICHTDA", CallKind::Method, {}, "kennt das Element"},
        {"SEEK", CallKind::Method, {"a", "b"}, "Anzahl"},
        {"FIELDGET", CallKind::Method, {}, "Anzahl"},
        {"FIELDGET", CallKind::Method, {qint64(4711)}, "falschen Typ"},
        {"SEEK", CallKind::Method, {QDate(2026, 1, 2)}, "falschen Typ"},
        {"NOTIFY", CallKind::Method, {"Geheim123"}, "falschen Typ"},
        {"NOTIFY", CallKind::Method, {5.13446e+17}, "falschen Typ"},  // no table notification
        {"NOTIFY", CallKind::Method, {qint64(1) << 40}, "falschen Typ"},
        {"GETKEYS", CallKind::Method, {"CODE_NR", true}, "falschen Typ"},
        {"SHOWMESSAGE", CallKind::Method, {"INFO"}, "Anzahl"},
        {"POPUPVISIBLE", CallKind::Put, {"Geheim123"}, "falschen Typ"},
        {"NAME", CallKind::Put, {"x"}, "kennt das Element"},
        {"CODE14TOMRV", CallKind::Method, VariantList{Variant(VariantList{"1.1"})}, "falschen Typ"},
    };
    // The last callback makes a well-formed SEEK, which must still be answered: a refused call may
    // not disturb the server.
    platform::com::testsupport::expectEachFails(
        calls, [this](const QString& m, CallKind k, const VariantList& a) { return app_->dispatch(m, k, a); },
        [this](const MalformedCall&) { EXPECT_EQ(text("SEEK", {"01100"}), QStringLiteral("1")); });
    const QString log = readAll(logName(dir_));
    // The count must match exactly: one error line for each bad call, and none from the good SEEK
    // calls.
    EXPECT_EQ(log.count(QStringLiteral("ActiveX-Anfrage fehlerhaft: ")), static_cast<int>(calls.size()));
    // Two of the rows carry this text as an argument, so the log may name the member but not
    // repeat what was passed.
    EXPECT_FALSE(log.contains(QStringLiteral("Geheim123")));
    EXPECT_TRUE(log.contains(QStringLiteral("ActiveX-Anfrage fehlerhaft: NICHTDA")));
}

// --- Boxes and properties -----------------------------------------------------------------------------

TEST_F(KvfsServTest, StandardProperties) {
    start();
    EXPECT_EQ(text("NAME", {}, CallKind::Get), QStringLiteral("_MarovActiveXServer"));
    EXPECT_EQ(text("FULLNAME", {}, CallKind::Get), program_);
    EXPECT_EQ(text("FULLNAMEDIRECTORY", {}, CallKind::Get), platform::fs::windowsPath(dir_) + u'\\');
    EXPECT_EQ(text("DEFAULTVALUEDEFINITION", {}, CallKind::Get), QStringLiteral("NAME"));
    EXPECT_TRUE(call("APPLICATIONWINDOW", {}, CallKind::Get).isNothing());
    EXPECT_EQ(call("APPLICATION", {}, CallKind::Get).object().local(), app_.get());
    // A Put answers with the value in force afterwards: true is passed, yet the property stays
    // false.
    EXPECT_EQ(call("VISIBLE", {true}, CallKind::Put).logical(), false);
    EXPECT_EQ(call("VISIBLE", {}, CallKind::Get).logical(), false);
    EXPECT_TRUE(call("INTERACTIVE", {}, CallKind::Get).logical());
    EXPECT_EQ(text("DEFAULTFILEPATH", {}, CallKind::Get), platform::fs::windowsPath(dir_) + u'\\');
    // Trailing blanks are cut and the closing backslash is added: "Z:\DATEN\PLAN   " becomes
    // "Z:\DATEN\PLAN\".
    EXPECT_EQ(text("DEFAULTFILEPATH", {"Z:\\DATEN\\PLAN   "}, CallKind::Put), QStringLiteral("Z:\\DATEN\\PLAN\\"));
    // A value that is not text leaves the path alone; the answer is the path set by the line
    // before, so the order of these two matters.
    EXPECT_EQ(text("DEFAULTFILEPATH", {42}, CallKind::Put), QStringLiteral("Z:\\DATEN\\PLAN\\"));
    EXPECT_EQ(text("WORKDIR", {}, CallKind::Get), app_->workDir());
    EXPECT_TRUE(call("PROCESSCOMMANDLINE").logical());
    EXPECT_FALSE(call("REGISTRATIONEXIT", {}, CallKind::Get).logical());
    EXPECT_TRUE(text("SERVER", {}, CallKind::Get).toUpper().endsWith(QStringLiteral("KVNT0000.DBF")));
    // POPUPVISIBLE only keeps the flag.
    EXPECT_EQ(text("POPUPVISIBLE", {}, CallKind::Get), QStringLiteral("0"));
    call("POPUPVISIBLE", {true}, CallKind::Put);
    // As text the flag reads "0" or "1", while the log line checked at the end spells it "Ein".
    EXPECT_EQ(text("POPUPVISIBLE", {}, CallKind::Get), QStringLiteral("1"));
    EXPECT_EQ(text("POPUPSTATUS", {}, CallKind::Get), QString());
    EXPECT_EQ(text("HIDEPOPUP"), QStringLiteral("1"));
    EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get), QStringLiteral("Objektliste ist nicht geöffnet"));
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: PopupVisible setzen Ein")));
}

// --- The error handler ------------------------------------------------------------------------------------

TEST_F(KvfsServTest, TheStartUpKeepsTheHandlerThatErrorsAreHandedOnTo) {
    int seen = 0;
    // The counting handler goes in before start(), since the test is about whether the start
    // leaves it in place. The earlier handler is kept and put back at the end, because the lambda
    // refers to a local variable.
    ErrorHandler before = installErrorHandler([&seen](const ErrorRecord&) { ++seen; });
    start();
    gui::ModalScript script;
    {
        // OLEERROR is in force only in this block. It hands the BASE error on to the counting
        // handler and answers the DWGThumbnail error itself with a beep and a box. So seen ends at
        // 1; it would be 0 if start() had replaced the handler.
        ScopedErrorHandler handler(&OLEERROR);
        raiseError(ErrorRecord{QStringLiteral("BASE"), 5, QStringLiteral("x"), {}});
        raiseError(ErrorRecord{QStringLiteral("DWGThumbnail"), 1, QStringLiteral("x"), {}});
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(script.requests(gui::ModalKind::Beep).size(), 1u);
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!"));
    installErrorHandler(before);
}

}  // namespace
