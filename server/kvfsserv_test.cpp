// The application object of KVFSServ in this process: registration and switches, the request
// log, the designation table's members, the code conversion members, the message boxes, the
// standard properties and malformed calls.
#include "server/kvfsserv.h"

#include "app/catalogue/db_obj_verw.h"

#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_ole_error.h"
#include "lib/class_registry.h"
#include "platform/com/malformed_calls.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/registry/registry.h"
#include "platform/sys/computer_name.h"
#include "platform/xbase/table.h"
#include "app/catalogue/db_code_update.h"
#include "server/kvfs_test_tables.h"
#include "server/server_registration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace marovelion;
using platform::Result;
using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;
namespace gui = platform::gui;

namespace {

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString logName(const QString& dir) { return dir + u'/' + ::ComputerName() + QStringLiteral("-DB.LOG"); }

QStringList logLines(const QString& dir) {
    QStringList lines = readAll(logName(dir)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Drop the date and time stamp and the computer name.
    for (QString& l : lines)
        l = l.mid(l.indexOf(u'\t') + 1);
    return lines;
}

class KvfsServTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_env::freshDir(QStringLiteral("KVFS"));
        savedCurrent_ = QDir::currentPath();
    }
    void TearDown() override {
        app_.reset();
        QDir::setCurrent(savedCurrent_);
    }

    KVFSSERV& start(const QStringList& switches = {}, const QString& dbLogging = QStringLiteral("1"),
                    bool tables = true) {
        const QString failure = kvfs_testing::makeWorkDir(dir_, dbLogging, tables);
        EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
        program_ = kvfs_testing::programIn(dir_);
        app_ = std::make_unique<KVFSSERV>(QStringList{program_} + switches, program_);
        return *app_;
    }
    Variant call(const QString& member, const VariantList& args = {}, CallKind kind = CallKind::Method) {
        Result<Variant> r = app_->dispatch(member, kind, args);
        EXPECT_TRUE(r.ok()) << qPrintable(member) << ": " << qPrintable(r.message());
        return r.ok() ? r.value() : Variant();
    }
    QString text(const QString& member, const VariantList& args = {}, CallKind kind = CallKind::Method) {
        return call(member, args, kind).text();
    }

    QString dir_;
    QString savedCurrent_;
    QString program_;
    std::unique_ptr<KVFSSERV> app_;
};

QString hkcr(const QString& key) { return Class_HKCR().GetString(key, QString()); }
bool keyExists(const QString& key) {
    return platform::registry::openKey(platform::registry::Root::ClassesRoot, key) == platform::registry::kSuccess;
}

const QString kClsid = QLatin1String(CLSID_KVFSSERV);

// --- Registration and switches ------------------------------------------------------------------

TEST_F(KvfsServTest, EveryStartWritesTheSixteenEntriesWithAQuotedCommandLine) {
    gui::ModalScript script;
    start();
    const QString command = u'"' + program_ + QStringLiteral("\" /Automation");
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
    for (const auto& e : entries)
        EXPECT_EQ(hkcr(e.key), e.value) << qPrintable(e.key);
    for (const QString& key : {"CLSID\\" + kClsid + "\\Programmable",
                               "CLSID\\" + kClsid + "\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}",
                               QStringLiteral("APPID\\KVFSSERV")}) {
        EXPECT_TRUE(keyExists(key)) << qPrintable(key);
        EXPECT_EQ(hkcr(key), QString()) << qPrintable(key);
    }
    EXPECT_TRUE(script.requests(gui::ModalKind::MessageBox).empty());
    EXPECT_FALSE(app_->registrationExit());
}

struct SwitchCase {
    const char* name;
    QStringList arguments;
    bool exits;           // the start ends after the switches
    const char* program;  // file name of the program
    bool registered;      // the entries are there afterwards
    const char* box;      // text of the box, "" for none
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class KvfsSwitchTest : public KvfsServTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(KvfsSwitchTest, SwitchesRegisterOrUnregisterAndEndTheStart) {
    const SwitchCase& c = GetParam();
    gui::ModalScript script;
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    program_ = kvfs_testing::programIn(dir_, QString::fromLatin1(c.program));
    app_ = std::make_unique<KVFSSERV>(QStringList{program_} + c.arguments, program_);
    EXPECT_EQ(app_->registrationExit(), c.exits);
    EXPECT_EQ(!hkcr(QStringLiteral("KVFSServ.Application\\CLSID")).isEmpty(), c.registered);
    EXPECT_EQ(keyExists("CLSID\\" + kClsid + "\\Implemented Categories"), c.registered);
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    if (QString::fromLatin1(c.box).isEmpty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Command Line Switch Processing"));
        EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.box));
    }
    // After a switch there is no component and no start-up work.
    EXPECT_EQ(app_->comComponent() == nullptr, c.exits);
    EXPECT_EQ(app_->workDir().isEmpty(), c.exits);
}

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
    EXPECT_EQ(app_->workDir(), platform::fs::windowsPath(dir_).toUpper() + u'\\');
    const QStringList lines = logLines(dir_);
    ASSERT_GE(lines.size(), 6) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(lines[0], QStringLiteral("Starte Protokoll..."));
    EXPECT_EQ(lines[1], QStringLiteral("ActiveX-Anfrage: OpenServer KVNT0000"));
    EXPECT_EQ(lines[2], QStringLiteral("ActiveX-Anfrage: RefreshObjList"));
    EXPECT_EQ(lines[3], QStringLiteral("ActiveX-Anfrage: OpenServer KVNT0000 Ergebnis: Erfolg"));
    EXPECT_EQ(lines[4], QStringLiteral("DBOBJVERW initialisiert!"));
    EXPECT_EQ(lines[5], QStringLiteral("KVFSSERV initialisiert!"));
    const QString raw = readAll(logName(dir_));
    EXPECT_TRUE(raw.section(QStringLiteral("\r\n"), 0, 0).contains(::ComputerName() + u'\t'));
}

TEST_F(KvfsServTest, WithoutDBLoggingNoLogIsMade) {
    for (const QString& setting : {QStringLiteral("0"), QString(""), QStringLiteral("ja")}) {
        SCOPED_TRACE(setting.toStdString());
        dir_ = testing_env::freshDir(QStringLiteral("KVFS") + setting);
        start({}, setting);
        EXPECT_EQ(text("SEEK", {"01100"}), QStringLiteral("1"));
        EXPECT_FALSE(QFile::exists(logName(dir_)));
        app_.reset();
    }
}

TEST_F(KvfsServTest, TheLogGrowsAcrossRunsAndStopsAfterCloseLog) {
    start();
    text("SEEK", {"01100"});
    const int first = logLines(dir_).size();
    app_.reset();
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    EXPECT_GT(logLines(dir_).size(), first);
    call("CLOSELOG");
    const int closed = logLines(dir_).size();
    text("SEEK", {"01100"});
    call("LOGGING", {"noch eine Zeile"});
    EXPECT_EQ(logLines(dir_).size(), closed);
    EXPECT_FALSE(app_->logOpen());
}

TEST_F(KvfsServTest, AClientsTextCannotWriteALineOfItsOwn) {
    start();
    call("LOGGING", {"eins\r\n01.01.2026 00:00:00 FREMD\tzwei"});
    text("SEEK", {"011\n00"});
    const QStringList lines = logLines(dir_);
    EXPECT_TRUE(lines.contains(QStringLiteral("eins  01.01.2026 00:00:00 FREMD\tzwei")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: Seek 011 00")));
}

TEST_F(KvfsServTest, MalformedCallsFailWithTheLayersErrorAndAreLoggedWithoutTheirValues) {
    start();
    using platform::com::testsupport::MalformedCall;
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
    platform::com::testsupport::expectEachFails(
        calls, [this](const QString& m, CallKind k, const VariantList& a) { return app_->dispatch(m, k, a); },
        [this](const MalformedCall&) { EXPECT_EQ(text("SEEK", {"01100"}), QStringLiteral("1")); });
    const QString log = readAll(logName(dir_));
    EXPECT_EQ(log.count(QStringLiteral("ActiveX-Anfrage fehlerhaft: ")), static_cast<int>(calls.size()));
    EXPECT_FALSE(log.contains(QStringLiteral("Geheim123")));
    EXPECT_TRUE(log.contains(QStringLiteral("ActiveX-Anfrage fehlerhaft: NICHTDA")));
}

// --- The designation table ---------------------------------------------------------------------------

struct SeekCase {
    const char* key;
    const char* answer;
    const char* codeAfter;  // FIELDGET CODE_NR afterwards
    const char* message;    // ERRORMESSAGE afterwards
};

TEST_F(KvfsServTest, SeekTrimsUpperCasesAndFindsTheFirstCodeOfAPrefix) {
    start();
    const SeekCase cases[] = {
        {" 01120 ", "1", "01120", ""},
        {"01", "1", "01000", ""},
        {"0111", "1", "01110", ""},
        {"", "0", "01110", "Leerer Suchstring"},   // the record stays
        {"   ", "0", "01110", "Leerer Suchstring"},
        {"99", "0", "", ""},                        // the empty record behind the last
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(text("SEEK", {c.key}), QString::fromUtf8(c.answer));
        EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get), QString::fromUtf8(c.message));
        EXPECT_EQ(text("FIELDGET", {"CODE_NR"}), QString::fromUtf8(c.codeAfter));
    }
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: Seek 01120 Ergebnis: 1")));
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: Seek  01120 ")));
    // A missing argument counts as the empty text.
    EXPECT_EQ(text("SEEK"), QStringLiteral("0"));
}

TEST_F(KvfsServTest, FieldGetAnswersTextsNumbersAndTheEmptyRecord) {
    start();
    ASSERT_EQ(text("SEEK", {"01110"}), QStringLiteral("1"));
    const struct {
        const char* field;
        const char* value;
        const char* message;
    } cases[] = {
        {"TYPUS", "Kleinsiedlungsgebiete", "fieldget successful"},
        {"typus", "Kleinsiedlungsgebiete", "fieldget successful"},
        {"HPANG", "12,5", "fieldget successful"},     // a text keeps its comma
        {"L_N_LSTARK", "0.50", "fieldget successful"},
        {"FLAECHE", "1", "fieldget successful"},
        {"SYMB", "", "fieldget successful"},
        {"GIBTSNICHT", "", "Feld nicht vorhanden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(text("FIELDGET", {c.field}), QString::fromUtf8(c.value));
        EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get), QString::fromUtf8(c.message));
    }
    ASSERT_EQ(text("SEEK", {"99"}), QStringLiteral("0"));
    EXPECT_EQ(text("FIELDGET", {"TYPUS"}), QString());
    EXPECT_EQ(text("FIELDGET", {"L_N_LSTARK"}), QStringLiteral("0.00"));
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: Fieldget TYPUS Ergebnis: ")));
}

TEST_F(KvfsServTest, SeekAltCodeFindsWholeCodesAndGoesBackToTheCodeOrder) {
    start();
    const struct {
        const char* code;
        const char* answer;
        const char* codeAfter;
        const char* message;
    } cases[] = {
        {" 1.1.2 ", "1", "01120", ""},
        {"6.1.1", "1", "03110", ""},
        {"1.1.", "0", "", "1.1. nicht in DB gefunden"},  // only the beginning of a code
        {"", "0", "", "Leerer Suchstring"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(text("SEEKALTCODE", {c.code}), QString::fromUtf8(c.answer));
        EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get), QString::fromUtf8(c.message));
        if (*c.code) {
            EXPECT_EQ(text("FIELDGET", {"CODE_NR"}), QString::fromUtf8(c.codeAfter));
        }
    }
    EXPECT_EQ(app_->server()->OrderName().toUpper(), QStringLiteral("CODE_NR"));
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: SeekAltCode 1.1.2 Ergebnis: 1")));
}

TEST_F(KvfsServTest, AMissingIndexIsRebuiltOnOpen) {
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KVNT0000.CDX")));
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    ASSERT_NE(app_->server(), nullptr);
    EXPECT_TRUE(QFile::exists(dir_ + QStringLiteral("/KVNT0000.CDX")));
    EXPECT_EQ(text("SEEK", {"03100"}), QStringLiteral("1"));
    EXPECT_EQ(text("FIELDGET", {"TYPUS"}), QStringLiteral("Straßenbegrenzungslinie"));
    // The catalogue's table class builds the older codes' tag too, so they are found.
    EXPECT_EQ(text("SEEKALTCODE", {"6.1"}), QStringLiteral("1"));
}

TEST_F(KvfsServTest, WithoutTheOlderCodesTagSeekAltCodeAnswersEmpty) {
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    ASSERT_TRUE(dbfbuild::buildFromText(QStringLiteral("TABLE KVNT0000\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\n"
                                                       "TAG CODE_NR UPPER(CODE_NR)\nCOLUMNS CODE_NR|TYPUS\nROWS\n"
                                                       "01100|Wohnbauflächen\n"),
                                        dir_)
                    .ok());
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    ASSERT_NE(app_->server(), nullptr);
    ASSERT_EQ(text("SEEK", {"01100"}), QStringLiteral("1"));
    EXPECT_EQ(text("SEEKALTCODE", {"1.1"}), QString());
    EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get), QStringLiteral("Index ALT_CODE konnte nicht gesetzt werden"));
    // The order stays as it was.
    EXPECT_EQ(app_->server()->OrderName().toUpper(), QStringLiteral("CODE_NR"));
}

TEST_F(KvfsServTest, AMissingProfileTableShowsTheBoxAndLeavesNoTable) {
    gui::ModalScript script;
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    for (const char* ext : {"DBF", "CDX"})
        ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KVNT0000.") + QLatin1String(ext)));
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    EXPECT_EQ(app_->server(), nullptr);
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Systeminitialisierung"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Ich musste einige Programmeinstellungen verändern.\r\nDiese Änderungen werden erst nach "
                             "einem erneuten Start von Korvalin wirksam!\r\nBitte beenden Sie Korvalin und starten Sie "
                             "das Programm erneut.\r\n(KVNT0000.DBF)"));
    EXPECT_EQ(boxes[0].style & gui::kIconMask, unsigned(gui::MB_ICONWARNING));
    const QStringList lines = logLines(dir_);
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: OpenServer KVNT0000 Ergebnis: Fehler")));
    EXPECT_TRUE(lines.contains(QStringLiteral("_oServer couldn't be initialized!")));
    // The look-ups answer their failure values; FIELDGET tries to open the table once more.
    EXPECT_EQ(text("SEEK", {"01100"}), QStringLiteral("0"));
    EXPECT_EQ(text("FIELDGET", {"TYPUS"}), QString());
    EXPECT_EQ(text("SEEKALTCODE", {"1.1"}), QString());
    EXPECT_EQ(text("GETKEYS", {"FLAECHE", "1", "#"}), QString());
    EXPECT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 2u);
}

TEST_F(KvfsServTest, OpenServerWithAnyArgumentReopensTheCurrentProfile) {
    start();
    ASSERT_EQ(text("SEEK", {"03110"}), QStringLiteral("1"));
    call("OPENSERVER", {"IRGENDWAS"});
    // A new table: its first record is current.
    EXPECT_EQ(text("FIELDGET", {"CODE_NR"}), QStringLiteral("01000"));
    gui::ModalScript script;
    app_->server()->Close();
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KVNT0000.DBF")));
    call("OPENSERVER");
    EXPECT_EQ(app_->server(), nullptr);
    EXPECT_EQ(logLines(dir_).last(), QStringLiteral("ActiveX-Anfrage: OpenServer KVNT0000 Ergebnis: Fehler"));
}

TEST_F(KvfsServTest, GetKeysListsTheCodesWhoseFieldHoldsTheValue) {
    start();
    ASSERT_EQ(text("SEEK", {"01120"}), QStringLiteral("1"));
    const struct {
        VariantList args;
        const char* answer;
    } cases[] = {
        {{"FLAECHE", "1", "|"}, "01100|01110|01120|"},
        {{"FLAECHE", "1", ""}, "01100#01110#01120#"},
        {{"FLAECHE", "1", Variant::missing()}, "01100#01110#01120#"},
        {{"mode", "marki", ";"}, "03100;"},
        {{"MODE", "MARKI ", ";"}, ""},   // the value is compared with its blanks
        {{"MODE", "", ";"}, ""},
        {{"", "1", ";"}, ""},
        {{"GIBTSNICHT", "1", ";"}, ""},
        {{"FLAECHE", "7", ";"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text("GETKEYS", c.args), QString::fromUtf8(c.answer));
        // The record stays where it was.
        EXPECT_EQ(app_->server()->FieldGetTrim("CODE_NR"), QStringLiteral("01120"));
    }
}

TEST_F(KvfsServTest, DeletedRecordsAreHidden) {
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    {
        MyServer t(platform::fs::windowsPath(dir_) + QStringLiteral("\\KVNT0000"), false);
        ASSERT_TRUE(t.SetOrder(QStringLiteral("CODE_NR")));
        ASSERT_TRUE(t.Seek(platform::xbase::Value(QStringLiteral("01110"))));
        ASSERT_TRUE(t.Delete());
        t.Close();
    }
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    EXPECT_EQ(text("GETKEYS", {"FLAECHE", "1", "#"}), QStringLiteral("01100#01120#"));
    EXPECT_EQ(text("SEEK", {"0111"}), QStringLiteral("0"));
}

TEST_F(KvfsServTest, NotifyTenReadsWhatAnotherWriterStored) {
    start();
    ASSERT_EQ(text("SEEK", {"01100"}), QStringLiteral("1"));
    ASSERT_EQ(text("FIELDGET", {"TYPUS"}), QStringLiteral("Wohnbauflächen"));
    {
        MyServer other(platform::fs::windowsPath(dir_) + QStringLiteral("\\KVNT0000"));
        ASSERT_TRUE(other.SetOrder(QStringLiteral("CODE_NR")));
        ASSERT_TRUE(other.Seek(platform::xbase::Value(QStringLiteral("01100"))));
        ASSERT_TRUE(other.FieldPut("TYPUS", platform::xbase::Value(QStringLiteral("Wohnbauflächen neu"))));
        ASSERT_TRUE(other.SaveRecord());
    }
    call("NOTIFY", {10});
    EXPECT_EQ(text("FIELDGET", {"TYPUS"}), QStringLiteral("Wohnbauflächen neu"));
}

// --- The code conversion table --------------------------------------------------------------------------

TEST_F(KvfsServTest, CodeMembersSearchConvertAndKeepTheRow) {
    start();
    // Before the first search the properties answer "0".
    EXPECT_EQ(text("CODE_MRV", {}, CallKind::Get), QStringLiteral("0"));
    EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get),
              QStringLiteral("Schlüsselnummer-Update nicht möglich, Datenbank noch nicht geöffnet!"));
    EXPECT_EQ(app_->codeTable(), nullptr);
    const struct {
        const char* member;
        const char* code;
        const char* answer;
        const char* mrvAfter;
        const char* oldAfter;
    } cases[] = {
        {"CODE14TOMRV", " 1.1.2 ", "01120", "01120", "1.1.2"},
        {"CODEMRVTO14", "01110", "1.1.1", "01110", "1.1.1"},
        {"CODEMRVTO14", "0111", "", "", ""},          // a conversion needs the whole code
        {"CODE14TOMRV", "1.1.", "", "", ""},
        {"SEARCH_CODE_MRV", "011", "01100", "01100", "1.1"},  // a search takes the first code beginning so
        {"SEARCH_CODE_14", "6.", "6.1", "03100", "6.1"},
        {"SEARCH_CODE_14", "9", "", "", ""},
        {"CODEMRVTO14", "", "", "", ""},
        // An empty code finds nothing, also after a row was found: the empty row is current.
        {"SEARCH_CODE_MRV", "011", "01100", "01100", "1.1"},
        {"SEARCH_CODE_MRV", "", "", "", ""},
        {"CODE14TOMRV", "6.1", "03100", "03100", "6.1"},
        {"SEARCH_CODE_14", "  ", "", "", ""},
        {"CODEMRVTO14", "01120", "1.1.2", "01120", "1.1.2"},
        {"CODE14TOMRV", " ", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.code);
        EXPECT_EQ(text(c.member, {c.code}), QString::fromUtf8(c.answer));
        EXPECT_EQ(text("CODE_MRV", {}, CallKind::Get), QString::fromUtf8(c.mrvAfter));
        EXPECT_EQ(text("CODE_14", {}, CallKind::Get), QString::fromUtf8(c.oldAfter));
    }
    const QStringList lines = logLines(dir_);
    const QString w = app_->workDir();
    EXPECT_TRUE(lines.contains(w + QStringLiteral("KV_CODE.CDX vorhanden!")));
    EXPECT_TRUE(lines.contains(w + QStringLiteral("KV_CODE geöffnet, aktiver Index: UPPER(CODE_MRV)")) ||
                lines.contains(w + QStringLiteral("KV_CODE geöffnet, aktiver Index: UPPER(CODE_14)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: Code14ToMrv  1.1.2  Ergebnis: 01120")));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("ActiveX-Anfrage: Code14ToMrv 1.1. Ergebnis: nicht gefunden!Index: UPPER(CODE_14)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: CodeMrvTo14 0111 Ergebnis: ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: Code_14 Ergebnis: 6.1")));
}

TEST_F(KvfsServTest, AMissingCodeIndexIsBuiltAtTheFirstUse) {
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KV_CODE.CDX")));
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    EXPECT_FALSE(QFile::exists(dir_ + QStringLiteral("/KV_CODE.CDX")));
    EXPECT_EQ(text("CODE14TOMRV", {"1.1"}), QStringLiteral("01100"));
    EXPECT_EQ(text("CODEMRVTO14", {"03100"}), QStringLiteral("6.1"));
    const QStringList lines = logLines(dir_);
    const QString w = app_->workDir();
    const qsizetype at = lines.indexOf(QStringLiteral("Erstelle ") + w + QStringLiteral("KV_CODE.CDX"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], QStringLiteral("KV_CODE.CDX - CODE_MRV ok"));
    EXPECT_EQ(lines[at + 2], QStringLiteral("KV_CODE.CDX - CODE_14 ok"));
}

TEST_F(KvfsServTest, WithoutTheCodeTableTheMembersAnswerTheirFailureValues) {
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KV_CODE.DBF")));
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KV_CODE.CDX")));
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    for (const char* m : {"SEARCH_CODE_14", "SEARCH_CODE_MRV", "CODE14TOMRV", "CODEMRVTO14"})
        EXPECT_EQ(text(m, {"1.1"}), QString()) << m;
    EXPECT_EQ(text("CODE_14", {}, CallKind::Get), QStringLiteral("0"));
    EXPECT_FALSE(logLines(dir_).join(u'\n').contains(QStringLiteral("KV_CODE.CDX")));
}

// --- Boxes and properties -----------------------------------------------------------------------------

TEST_F(KvfsServTest, ShowMessageChoosesItsIconByType) {
    start();
    gui::ModalScript script;
    EXPECT_EQ(text("CAPTION", {}, CallKind::Get), QStringLiteral("Korvalin"));
    call("SHOWMESSAGE", {" info ", "eins|zwei"});
    call("CAPTION", {"Planung"}, CallKind::Put);
    call("SHOWMESSAGE", {"WARNING", "w"});
    call("SHOWMESSAGE", {"Error", "e"});
    call("SHOWMESSAGE", {"FRAGE", "f"});
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 4u);
    const struct {
        const char* caption;
        const char* text;
        unsigned icon;
    } expected[] = {
        {"Korvalin", "eins\r\nzwei", gui::MB_ICONINFORMATION},
        {"Planung", "w", gui::MB_ICONWARNING},
        {"Planung", "e", gui::MB_ICONERROR},
        {"Programmfehler", "Messagebox vom Typ FRAGE nicht verfügbar!", gui::MB_ICONINFORMATION},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes[i].caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(boxes[i].text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(boxes[i].style & gui::kIconMask, expected[i].icon);
        EXPECT_FALSE(boxes[i].hadOwner);
        // Above the CAD program's window, and in the foreground, while the caller waits.
        EXPECT_EQ(boxes[i].style & (gui::MB_TOPMOST | gui::MB_SETFOREGROUND), gui::MB_TOPMOST | gui::MB_SETFOREGROUND);
    }
}

TEST_F(KvfsServTest, ShowServerNamesTheOpenTable) {
    start();
    gui::ModalScript script;
    call("SHOWSERVER");
    app_->server()->Close();
    call("OPENSERVER");  // the file is still there: open again
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Server"));
    EXPECT_TRUE(boxes[0].text.toUpper().endsWith(QStringLiteral("KVNT0000.DBF"))) << qPrintable(boxes[0].text);
    EXPECT_EQ(boxes[0].style & (gui::MB_TOPMOST | gui::MB_SETFOREGROUND), gui::MB_TOPMOST | gui::MB_SETFOREGROUND);
}

TEST_F(KvfsServTest, StandardProperties) {
    start();
    EXPECT_EQ(text("NAME", {}, CallKind::Get), QStringLiteral("_MarovActiveXServer"));
    EXPECT_EQ(text("FULLNAME", {}, CallKind::Get), program_);
    EXPECT_EQ(text("FULLNAMEDIRECTORY", {}, CallKind::Get), platform::fs::windowsPath(dir_) + u'\\');
    EXPECT_EQ(text("DEFAULTVALUEDEFINITION", {}, CallKind::Get), QStringLiteral("NAME"));
    EXPECT_TRUE(call("APPLICATIONWINDOW", {}, CallKind::Get).isNothing());
    EXPECT_EQ(call("APPLICATION", {}, CallKind::Get).object().local(), app_.get());
    EXPECT_EQ(call("VISIBLE", {true}, CallKind::Put).logical(), false);
    EXPECT_EQ(call("VISIBLE", {}, CallKind::Get).logical(), false);
    EXPECT_TRUE(call("INTERACTIVE", {}, CallKind::Get).logical());
    EXPECT_EQ(text("DEFAULTFILEPATH", {}, CallKind::Get), platform::fs::windowsPath(dir_) + u'\\');
    EXPECT_EQ(text("DEFAULTFILEPATH", {"Z:\\DATEN\\PLAN   "}, CallKind::Put), QStringLiteral("Z:\\DATEN\\PLAN\\"));
    EXPECT_EQ(text("DEFAULTFILEPATH", {42}, CallKind::Put), QStringLiteral("Z:\\DATEN\\PLAN\\"));
    EXPECT_EQ(text("WORKDIR", {}, CallKind::Get), app_->workDir());
    EXPECT_TRUE(call("PROCESSCOMMANDLINE").logical());
    EXPECT_FALSE(call("REGISTRATIONEXIT", {}, CallKind::Get).logical());
    EXPECT_TRUE(text("SERVER", {}, CallKind::Get).toUpper().endsWith(QStringLiteral("KVNT0000.DBF")));
    // POPUPVISIBLE only keeps the flag.
    EXPECT_EQ(text("POPUPVISIBLE", {}, CallKind::Get), QStringLiteral("0"));
    call("POPUPVISIBLE", {true}, CallKind::Put);
    EXPECT_EQ(text("POPUPVISIBLE", {}, CallKind::Get), QStringLiteral("1"));
    EXPECT_EQ(text("POPUPSTATUS", {}, CallKind::Get), QString());
    EXPECT_EQ(text("HIDEPOPUP"), QStringLiteral("1"));
    EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get), QStringLiteral("Objektliste ist nicht geöffnet"));
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: PopupVisible setzen Ein")));
}

// --- The error handler ------------------------------------------------------------------------------------

TEST_F(KvfsServTest, TheStartUpKeepsTheHandlerThatErrorsAreHandedOnTo) {
    int seen = 0;
    ErrorHandler before = installErrorHandler([&seen](const ErrorRecord&) { ++seen; });
    start();
    gui::ModalScript script;
    {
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
