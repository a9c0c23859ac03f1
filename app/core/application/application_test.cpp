// The application object in this process: its standard members, the automation requests and
// the tables for clients, called as the bus calls them; COPY driven from outside by gdbus.
#include "app/core/application/application.h"
#include "app/core/application/automation_tables.h"
#include "app/core/application/server_registration.h"
#include "app/core/common/program_log.h"
#include "app/core/shell/shell_window.h"
#include "app/core/windows/about_window.h"
#include "platform/com/local_server.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "tools/dbfbuild/table_builder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

using namespace marovelion;

using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;
namespace gui = platform::gui;

namespace {

// Fixture that gives each test its own data directory, lookup tables, program log and application
// object. Calls go through the object's dispatch in this process. The members below share state:
// the log's name depends on gcComputerName, and shell() hands its window to app_.
class ApplicationTest : public ::testing::Test {
protected:
    // The order counts: the directory is current before the log opens in it, the computer name is
    // set before the log takes its name from it, and the log is open before the MRV2000
    // constructor, which may already write to it. A failed ASSERT here skips the test body but not
    // TearDown, which therefore has to cope with a null app_ and an empty savedCurrentDir_.
    void SetUp() override {
        dbk_ = testing_env::scratchDir() + QStringLiteral("/Korvalin/dbk");
        ASSERT_TRUE(QDir().mkpath(dbk_));
        // The file layer's current directory, where the program log opens (QDir follows).
        savedCurrentDir_ = platform::fs::currentDirectory();
        // The old directory was read first, because TearDown goes back to it. Files named without
        // a path, such as the tables the tests create, land in dbk_ from here on.
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dbk_)).ok());
        const QString tables = testing_env::sourceDir() + QStringLiteral("/data/tables/");
        platform::Status s =
            dbfbuild::buildFiles({tables + "NUTZZUORD.tbl", tables + "STADTBAU.tbl", tables + "VDKS.tbl"}, dbk_);
        ASSERT_TRUE(s.ok()) << qPrintable(s.message());
        gcComputerName = QStringLiteral("PRUEFPLATZ");
        OpenProgramLog(true);
        // The last part is cut off by fullNameDirectory(), so "...\dbk\Marovelion" gives
        // "...\dbk\", and the working directory and default file path both point at the test's own
        // data.
        program_ = platform::fs::windowsPath(dbk_) + QStringLiteral("\\Marovelion");
        // An empty argument list would make the constructor take the test runner's own command
        // line. Without "/Automation" in the list the server counts as started by a user, and the
        // constructor locks it.
        app_ = std::make_unique<MRV2000>(QStringList{"Marovelion"}, program_);
    }
    // The shell was built on app_, so it goes first. Its deletion clears the object's QPointer,
    // which keeps ~MRV2000 from deleting the same window again. The log is closed after the object
    // that writes to it.
    void TearDown() override {
        delete shell_;
        app_.reset();
        CloseProgramLog();
        if (!savedCurrentDir_.isEmpty()) {
            EXPECT_TRUE(platform::fs::setCurrentDirectory(savedCurrentDir_).ok());
        }
    }

    // Dispatches one member and fails the test if the dispatch itself fails. A malformed call does
    // not count as such a failure, since it is answered with an empty Variant. Properties are read
    // with the default Method kind too; a put has to be named.
    Variant call(const QString& member, const VariantList& args = {}, CallKind kind = CallKind::Method) {
        platform::Result<Variant> r = app_->dispatch(member, kind, args);
        EXPECT_TRUE(r.ok()) << qPrintable(member) << ": " << qPrintable(r.message());
        return r.ok() ? r.value() : Variant();
    }
    QString text(const QString& member, const VariantList& args = {}) { return call(member, args).text(); }

    // Reads the log from the file and drops the part of each line before the first tab: "a\tb\tc"
    // becomes "b\tc", and a line without a tab becomes empty. A log that cannot be opened reads as
    // no lines.
    QStringList logLines() {
        QFile f(dbk_ + QStringLiteral("/PRUEFPLATZ.LOG"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
            lines << QString(l).remove(u'\r').section(u'\t', 1);
        return lines;
    }
    // The text for an empty log keeps lines.last() from being called on an empty list and shows up
    // as such in a failed comparison.
    QString lastLogLine() {
        const QStringList lines = logLines();
        return lines.isEmpty() ? QStringLiteral("(no log line)") : lines.last();
    }

    // The shell as START would give it to the application object.
    MYSHELLWINDOW* shell() {
        // Built at the first request, so that a test can first check how the object answers
        // without a window. Later calls give the same window.
        if (!shell_) {
            shell_ = new MYSHELLWINDOW(app_.get());
            app_->setApplicationWindow(shell_);
        }
        return shell_;
    }

    QString dbk_, program_, savedCurrentDir_;
    std::unique_ptr<MRV2000> app_;
    // Null until shell() has run; tests that use the pointer directly call shell() before.
    // TearDown deletes it.
    MYSHELLWINDOW* shell_ = nullptr;
};

// The steps build on one another: the members are first read without a window, then the shell is
// added, and each put leaves the state that the next line starts from.
TEST_F(ApplicationTest, StandardMembers) {
    EXPECT_EQ(text("NAME"), QStringLiteral("Marovelion2000-ActiveXServer"));
    EXPECT_EQ(text("DefaultValueDefinition"), QStringLiteral("NAME"));
    EXPECT_EQ(text("FULLNAME"), program_);
    const QString dir = program_.left(program_.lastIndexOf(u'\\') + 1);
    EXPECT_EQ(text("FULLNAMEDIRECTORY"), dir);
    EXPECT_EQ(text("WORKINGDIRECTORY"), dir);
    EXPECT_EQ(text("DEFAULTFILEPATH"), dir);
    // A put trims the path and closes it with a backslash: "Z:\DATEN " is stored as "Z:\DATEN\".
    // The number 42 is no text and leaves that value alone, and "Z:\X\" gets no second backslash.
    EXPECT_EQ(call("DEFAULTFILEPATH", {"Z:\\DATEN "}, CallKind::Put).text(), QStringLiteral("Z:\\DATEN\\"));
    EXPECT_EQ(call("DEFAULTFILEPATH", {42}, CallKind::Put).text(), QStringLiteral("Z:\\DATEN\\"));
    EXPECT_EQ(call("DEFAULTFILEPATH", {"Z:\\X\\"}, CallKind::Put).text(), QStringLiteral("Z:\\X\\"));
    EXPECT_EQ(call("APPLICATION").object().local(), app_.get());
    EXPECT_EQ(call("PARENT").object().local(), app_.get());
    EXPECT_TRUE(call("APPLICATIONWINDOW").isNothing());
    EXPECT_FALSE(call("REGISTRATIONEXIT").logical());
    EXPECT_TRUE(call("INTERACTIVE").logical()) << "started without /Automation";
    // No window yet: VISIBLE stays FALSE.
    EXPECT_FALSE(call("VISIBLE", {true}, CallKind::Put).logical());
    shell();
    // The window is the shell's automation object: its members answer by name.
    ASSERT_TRUE(call("APPLICATIONWINDOW").isObject());
    EXPECT_EQ(call("APPLICATIONWINDOW").object().local(), shell_->Automation());
    EXPECT_EQ(shell_->Automation()->dispatch(QStringLiteral("AKTIVESPROJEKT"), CallKind::Get, {}).value().text(),
              QString());
    EXPECT_TRUE(call("VISIBLE", {true}, CallKind::Put).logical());
    EXPECT_TRUE(shell_->isVisible());
    EXPECT_TRUE(call("VISIBLE", {"ja"}, CallKind::Put).logical()) << "a non-logical changes nothing";
    // Hiding the shell also sets the server to not interactive, which is why INTERACTIVE reads
    // FALSE two lines further on without having been put.
    EXPECT_FALSE(call("VISIBLE", {false}, CallKind::Put).logical());
    EXPECT_FALSE(shell_->isVisible());
    EXPECT_FALSE(call("INTERACTIVE").logical());
    EXPECT_TRUE(call("INTERACTIVE", {true}, CallKind::Put).logical());
    // 1 is a number, not a logical. From TRUE this cannot be told apart from an accepted 1, so the
    // lines below repeat it from FALSE, and then try 0 from TRUE.
    EXPECT_TRUE(call("INTERACTIVE", {1}, CallKind::Put).logical());
    // A non-logical changes nothing, whichever it is now.
    EXPECT_FALSE(call("INTERACTIVE", {false}, CallKind::Put).logical());
    EXPECT_FALSE(call("INTERACTIVE", {1}, CallKind::Put).logical());
    EXPECT_FALSE(call("INTERACTIVE", {"ja"}, CallKind::Put).logical());
    EXPECT_FALSE(call("INTERACTIVE").logical());
    EXPECT_TRUE(call("INTERACTIVE", {true}, CallKind::Put).logical());
    EXPECT_TRUE(call("INTERACTIVE", {0}, CallKind::Put).logical());
    EXPECT_FALSE(call("LFLBILOPEN").logical());
    EXPECT_TRUE(call("LFLBILOPEN", {true}, CallKind::Put).logical());
}

// What the subsystems enter into the registration is written and removed with the server.
TEST_F(ApplicationTest, TheRegistrationTakesTheSubsystemsComponentsAlong) {
    // The constructor in SetUp has already registered once, before the probe was entered, so one
    // explicit REGISTERCOMPONENT gives exactly 1.
    int added = 0, removed = 0;
    addComponentRegistration(QStringLiteral("PROBE.OCX"), {[&] {
                                                               ++added;
                                                               return platform::Status();
                                                           },
                                                           [&] {
                                                               ++removed;
                                                               return platform::Status();
                                                           }});
    // The answer tells how the server's own entries fared. A component whose add fails is logged
    // and does not change it, so the probe is checked through its counter.
    EXPECT_TRUE(call("REGISTERCOMPONENT").logical());
    EXPECT_EQ(added, 1);
    EXPECT_EQ(removed, 0);
    call("UNREGISTERCOMPONENT");
    EXPECT_EQ(removed, 1);
    // The probe's functions refer to this test's local counters, while the registrations outlive
    // the test and the next MRV2000 constructor runs through them. Empty functions under the same
    // key are skipped there.
    addComponentRegistration(QStringLiteral("PROBE.OCX"), {});
}

TEST_F(ApplicationTest, SystemInfoAndActiveProject) {
    const QString dir = program_.left(program_.lastIndexOf(u'\\') + 1);
    // The data directory is spelt in lower case here: the replacements find no "DBK".
    ASSERT_TRUE(dir.endsWith(QLatin1String("\\dbk\\")));
    // The last key shows that blanks around it and its case do not matter: " dbk-pfad " is found
    // like the others.
    for (const char* key : {"SYS-PFAD", "GFK-PFAD", "USR-PFAD", "PRG-PFAD", "DGM-PFAD", " dbk-pfad "})
        EXPECT_EQ(text("GETSYSTEMINFO", {key}), dir) << key;
    // The project name comes back in a form without blanks and umlauts: upper case, a blank as
    // "_", "ß" as "SS" and "ü" as "UE". An unknown key, as in the last check, answers empty text.
    shell()->setAKTIVESPROJEKT(QStringLiteral("Neue Straße Süd"));
    EXPECT_EQ(text("GETSYSTEMINFO", {"aktives-projekt"}), QStringLiteral("NEUE_STRASSE_SUED"));
    EXPECT_EQ(text("GETSYSTEMINFO", {"X"}), QString());
}

TEST_F(ApplicationTest, ShowMessageBoxes) {
    gui::ModalScript script;
    struct Case {
        VariantList args;
        QString caption, text;
        unsigned icon;
        QString log;
    };
    // "|" in the text becomes a line break in the box but stays as it is in the log. The type is
    // trimmed and compared without case, so " Warning " gives the warning icon, while the log
    // keeps its blanks. An unknown type gets a program error box that names it in upper case. Both
    // arguments may be left out; the log line then ends in two blanks.
    const Case cases[] = {
        {{"info", "Erste|Zweite"},
         "Korvalin Marovelion 5",
         "Erste\r\nZweite",
         gui::MB_ICONINFORMATION,
         "ActiveX-Anfrage: ShowMessage info Erste|Zweite"},
        {{" Warning ", "W"},
         "Korvalin Marovelion 5",
         "W",
         gui::MB_ICONWARNING,
         "ActiveX-Anfrage: ShowMessage  Warning  W"},
        {{"ERROR", "E"}, "Korvalin Marovelion 5", "E", gui::MB_ICONERROR, "ActiveX-Anfrage: ShowMessage ERROR E"},
        {{"frage", "?"},
         "Programmfehler",
         "Messagebox vom Typ FRAGE nicht verfügbar!",
         gui::MB_ICONINFORMATION,
         "ActiveX-Anfrage: ShowMessage frage ?"},
        {{},
         "Programmfehler",
         "Messagebox vom Typ  nicht verfügbar!",
         gui::MB_ICONINFORMATION,
         "ActiveX-Anfrage: ShowMessage  "},
    };
    for (const Case& c : cases) {
        // The script collects requests across calls; clearing them lets the size check below count
        // this case's box alone.
        script.clearRequests();
        EXPECT_TRUE(call("SHOWMESSAGE", c.args).isNothing());
        ASSERT_EQ(script.requests().size(), 1u) << qPrintable(c.text);
        const gui::ModalRequest& r = script.requests()[0];
        EXPECT_EQ(r.caption, c.caption);
        EXPECT_EQ(r.text, c.text);
        // The style holds icon and buttons in one number, so each is masked out and compared by
        // itself.
        EXPECT_EQ(r.style & gui::kIconMask, c.icon);
        EXPECT_EQ(r.style & gui::kButtonMask, unsigned(gui::MB_OK));
        EXPECT_FALSE(r.hadOwner);
        EXPECT_EQ(lastLogLine(), c.log);
    }
    // The about window is the shell's, not a box.
    script.clearRequests();
    shell();
    call("SHOWMESSAGE", {"kvnt_info", "egal"});
    EXPECT_TRUE(script.requests().empty());
    int about = 0;
    // SHOWMESSAGE answers nothing, so the about window is looked for among the application's
    // widgets.
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<wdtaInfo*>(w)) ++about;
    EXPECT_EQ(about, 1) << "one about window";
}

TEST_F(ApplicationTest, LookUpsOpenOnDemandAndFindWholeCodesOnly) {
    struct Case {
        const char* member;
        VariantList args;
        QString answer, log;
    };
    // The rows run in order on one object, and the answers depend on the rows before. The first
    // CLOSEARCINFODB finds nothing open and gives "0"; the look-up of " ge " then opens the table
    // itself, so OPENARCINFODB gives "0" as already open and the next close gives "1". Codes have
    // to match whole: "1" does not find "132", nor "14" the entry "1410". An unknown field such as
    // FARBE answers empty text.
    const Case cases[] = {
        {"CLOSEARCINFODB", {}, "0", "ActiveX-Anfrage: CloseArcInfoDB()"},
        {"CODEARCINFOTOMRV", {" ge "}, "01310", "ActiveX-Anfrage: CodeArcInfoToMrv  ge "},
        {"OPENARCINFODB", {}, "0", "ActiveX-Anfrage: OpenArcInfoDB()"},
        {"CODEARCINFOTOMRV", {"G"}, "01300", "ActiveX-Anfrage: CodeArcInfoToMrv G"},
        {"CODEARCINFOTOMRV", {"XX"}, "", "ActiveX-Anfrage: CodeArcInfoToMrv XX"},
        {"CLOSEARCINFODB", {}, "1", "ActiveX-Anfrage: CloseArcInfoDB()"},
        {"OPENSTADTBAUDB", {}, "1", "ActiveX-Anfrage: OpenStadtbauDB"},
        {"CODESTADTBAUTOMRV", {"1"}, "", "ActiveX-Anfrage: CodeStadtbauToMrv 1"},
        {"CODESTADTBAUTOMRV", {""}, "", "ActiveX-Anfrage: CodeStadtbauToMrv "},
        {"CODESTADTBAUTOMRV", {"132"}, "01320", "ActiveX-Anfrage: CodeStadtbauToMrv 132"},
        {"CLOSESTADTBAUDB", {}, "1", "ActiveX-Anfrage: CloseStadtbauDB"},
        {"GETVDKSDESCRIPTION",
         {"1410"},
         "Sondergebiete, die der Erholung dienen",
         "ActiveX-Anfrage: GetVDKSDescription 1410"},
        {"GETVDKSSPECIFY", {"1410"}, "§ 10 BauNVO", "ActiveX-Anfrage: GetVDKSSpecify 1410"},
        {"GETVDKSFIELD", {"ebene", "1410"}, "14", "ActiveX-Anfrage: GetVDKSField ebene 1410"},
        {"GETVDKSFIELD", {"FARBE", "1410"}, "", "ActiveX-Anfrage: GetVDKSField FARBE 1410"},
        {"CODEVDKSTOMRV", {"14"}, "", "ActiveX-Anfrage: CodeVDKSToMrv 14"},
        {"CLOSEVDKSDB", {}, "1", "ActiveX-Anfrage: CloseVDKSDB"},
        {"CLOSEVDKSDB", {}, "0", "ActiveX-Anfrage: CloseVDKSDB"},
    };
    for (const Case& c : cases) {
        const Variant v = call(c.member, c.args);
        // The "0" and "1" of the open and close requests are text, not numbers or logicals.
        EXPECT_TRUE(v.isText()) << c.member;
        EXPECT_EQ(v.text(), c.answer) << c.member << " " << qPrintable(c.args.value(0).text());
        EXPECT_EQ(lastLogLine(), c.log) << c.member;
    }
}

TEST_F(ApplicationTest, ALookUpTableThatCannotBeOpenedStillFillsItsSlot) {
    // The files can still go here because the look-up tables are opened on demand, not by the
    // constructor.
    QFile::remove(dbk_ + QStringLiteral("/VDKS.DBF"));
    QFile::remove(dbk_ + QStringLiteral("/VDKS.CDX"));
    // The answer tells whether the slot was filled, not whether the table can be read. The second
    // open therefore gives "0" and the close "1", although the look-up between them finds nothing.
    EXPECT_EQ(text("OPENVDKSDB"), QStringLiteral("1"));
    EXPECT_EQ(text("CODEVDKSTOMRV", {"1410"}), QString());
    EXPECT_EQ(text("OPENVDKSDB"), QStringLiteral("0"));
    EXPECT_EQ(text("CLOSEVDKSDB"), QStringLiteral("1"));
}

TEST_F(ApplicationTest, CreateDbBuildsTheStructureInOrder) {
    // Fields are separated by ";" and written as name, type, length and decimals joined by "-".
    // The ";" at the end adds no third field, as the structure read back below shows.
    EXPECT_EQ(call("CREATEDB", {"ZWEI.DBF", "NAME-C-20-0;BETRAG-N-10-2;"}).integer(), 1);
    auto t = platform::xbase::Table::open(dbk_ + QStringLiteral("/ZWEI.DBF"));
    ASSERT_TRUE(t.ok()) << qPrintable(t.message());
    const platform::xbase::Structure expected = {{"NAME", 'C', 20, 0}, {"BETRAG", 'N', 10, 2}};
    EXPECT_EQ((*t)->structure(), expected);
    struct Case {
        const char* fields;
        int answer;
    };
    const Case cases[] = {
        {"A-C-x-0", 0},  // length not numeric: 0, which a character field cannot have
        {"A-N-5-", 1},   // empty decimals: 0
        {"A-N-5-zwei", 1},
        {"A-D--0", 1},    // empty length: 0, which a date field fills in
        {"A-N--0", 0},    // empty length: 0, too narrow for a number
        {"", 0},          // one empty entry
        {"A-C-10", 0},    // three parts
        {"A-Q-10-0", 0},  // no such type
        {"A-C-10-0;B-D-0-0;C-L-0-0;D-M-0-0", 1},
    };
    // The rows share one file name, so a later row also has to replace the table that an earlier
    // one created. The last row shows that a length of 0 is accepted for date, logical and memo
    // fields.
    for (const Case& c : cases) EXPECT_EQ(call("CREATEDB", {"FALL.DBF", c.fields}).integer(), c.answer) << c.fields;
    EXPECT_TRUE(logLines().isEmpty()) << "CREATEDB writes no log line";
}

TEST_F(ApplicationTest, TableObjectsConvertDatesAndLogicals) {
    ASSERT_EQ(call("CREATEDB", {"T.DBF", "NAME-C-20-0;BETRAG-N-10-2;SEIT-D-8-0;AKTIV-L-1-0;NOTIZ-M-10-0"}).integer(),
              1);
    const Variant db = call("OPENDB", {"T.DBF"});
    ASSERT_TRUE(db.isObject());
    // The cast reaches the C++ object behind the answer, so that the stored value can be checked
    // with FieldGet beside the converted one that a client gets.
    auto* table = dynamic_cast<MYCOMDBSERVER*>(db.object().local());
    ASSERT_NE(table, nullptr);
    // FIELDPUT answers the table object even when it refuses the value. A refusal therefore shows
    // in the field's content and in the log, not in the answer.
    auto put = [&](const char* field, const Variant& v) {
        platform::Result<Variant> r = table->dispatch("FIELDPUT", CallKind::Method, {field, v});
        EXPECT_TRUE(r.ok() && r->object().local() == table) << "FIELDPUT answers the table object";
    };
    auto get = [&](const char* field) { return table->dispatch("FieldGet", CallKind::Method, {field}).value(); };
    // The new table has no record, and FIELDPUT needs one to write to.
    ASSERT_TRUE(table->dispatch("APPEND", CallKind::Method, {}).value().logical());

    struct Logical {
        Variant in;
        bool stored;
    };
    // Among the texts, just "1" counts as true: "TRUE" and " 1" with its leading blank are stored
    // as false. The number 1 and a real logical are true as well. Clients read the field back as
    // the text "1" or "0".
    for (const Logical& c : {Logical{"1", true}, Logical{"0", false}, Logical{"TRUE", false}, Logical{"", false},
                             Logical{" 1", false}, Logical{1, true}, Logical{true, true}}) {
        put("AKTIV", c.in);
        EXPECT_EQ(table->FieldGet("AKTIV").logicalValue(), c.stored) << qPrintable(c.in.toDisplayText());
        EXPECT_EQ(get("AKTIV"), Variant(c.stored ? "1" : "0"));
    }
    struct Date {
        const char* in;
        QDate stored;
        const char* out;
    };
    // The rows build on one another: "31.02.2026" and "morgen" leave the 1 February 2027 of the
    // row before. Single digits come back padded, "1.2.2027" as "01.02.2027". Empty text is not
    // refused but clears the date, which then reads as blanks around the two points.
    for (const Date& c :
         {Date{"24.12.2026", QDate(2026, 12, 24), "24.12.2026"}, Date{"1.2.2027", QDate(2027, 2, 1), "01.02.2027"},
          // A text that is no date is refused: the field keeps its date.
          Date{"31.02.2026", QDate(2027, 2, 1), "01.02.2027"}, Date{"morgen", QDate(2027, 2, 1), "01.02.2027"},
          Date{"", QDate(), "  .  .    "}}) {
        put("SEIT", c.in);
        EXPECT_EQ(table->FieldGet("SEIT").dateValue(), c.stored) << c.in;
        EXPECT_EQ(get("SEIT"), Variant(c.out)) << c.in;
    }
    put("NAME", "Meier");
    put("BETRAG", 12.5);
    put("NOTIZ", "Zeile 1\r\nZeile 2");
    // A character field is filled with blanks to its length, here 5 letters in 20 places, hence
    // the trim.
    EXPECT_EQ(get("NAME").text().trimmed(), QStringLiteral("Meier"));
    EXPECT_EQ(get("BETRAG").number(), 12.5);
    EXPECT_EQ(get("NOTIZ").text(), QStringLiteral("Zeile 1\r\nZeile 2"));
    // The condition is constantly true, so this asks for "aktiv" and shows that field names are
    // found without regard to case. The value is the TRUE stored by the last logical row.
    EXPECT_EQ(get(4 > 0 ? "aktiv" : ""), Variant("1"));
    EXPECT_TRUE(table->dispatch("COMMIT", CallKind::Method, {}).value().logical());
    EXPECT_EQ(table->dispatch("RECCOUNT", CallKind::Get, {}).value().integer(), 1);
    EXPECT_TRUE(table->dispatch("CLOSE", CallKind::Method, {}).value().logical());
    // OPENDB and the table members write no log line; the two refused dates are logged.
    const QStringList lines = logLines();
    EXPECT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("FIELDPUT SEIT abgelehnt"))) << line.toStdString();
}

TEST_F(ApplicationTest, ARefusedFieldPutKeepsTheOldValueThroughTheNextCommitAndIsLogged) {
    ASSERT_EQ(call("CREATEDB", {"T.DBF", "NAME-C-10-0;BETRAG-N-6-2;NOTIZ-M-10-0"}).integer(), 1);
    const Variant db = call("OPENDB", {"T.DBF"});
    auto* table = dynamic_cast<MYCOMDBSERVER*>(db.object().local());
    ASSERT_NE(table, nullptr);
    auto method = [&](const char* member, const VariantList& args = {}) {
        platform::Result<Variant> r = table->dispatch(member, CallKind::Method, args);
        EXPECT_TRUE(r.ok()) << member;
        return r.ok() ? r.value() : Variant();
    };
    ASSERT_TRUE(method("APPEND").logical());
    method("FIELDPUT", {"NAME", "Alt"});
    method("FIELDPUT", {"BETRAG", 1.5});
    method("FIELDPUT", {"NOTIZ", "alte Notiz"});
    // The accepted values are committed before the refusals start, and the log is still empty, so
    // the line count at the end covers the refusals alone.
    ASSERT_TRUE(method("COMMIT").logical());
    ASSERT_TRUE(logLines().isEmpty());

    struct Case {
        const char* field;
        Variant value;
        const char* why;  // what the log line names besides the field
    };
    // "Elf Zeichen" has 11 characters for a field of 10. BETRAG is 6 wide with 2 decimals, which
    // leaves 3 digits before the point, while 12345.5 would need the 8 places of "12345.50". The
    // other rows fail on a character or on the value's type, not on length.
    const Case cases[] = {
        {"NAME", "Elf Zeichen", "Länge 10"},                         // too long
        {"NAME", QString::fromUtf16(u"Łódź"), "Ł"},                  // outside the code page
        {"NOTIZ", QString::fromUtf16(u"Pfeil → hin"), "→"},          // a memo too
        {"NAME", QString::fromUtf16(u"A\U0001F600"), "\U0001F600"},  // a character of two UTF-16 units, named whole
        {"BETRAG", 12345.5, "Länge 6"},                              // a number its field cannot show
        {"NAME", 5, "Typ"},                                          // a value of another type
    };
    for (const Case& c : cases) {
        const QString shown = c.value.toDisplayText();
        platform::Result<Variant> r = table->dispatch("FIELDPUT", CallKind::Method, {c.field, c.value});
        ASSERT_TRUE(r.ok()) << qPrintable(shown);
        EXPECT_EQ(r->object().local(), table) << "FIELDPUT answers the table object: " << qPrintable(shown);
        // Committing after each refusal shows that the refused value was not left in the record
        // buffer, from where it would reach the file now.
        EXPECT_TRUE(method("COMMIT").logical()) << qPrintable(shown);
        // What the commit stored, as another work area reads it.
        auto stored = platform::xbase::Table::open(dbk_ + QStringLiteral("/T.DBF"), {});
        ASSERT_TRUE(stored.ok()) << qPrintable(stored.message());
        ASSERT_TRUE((*stored)->goTop().ok());
        EXPECT_EQ((*stored)->fieldGet("NAME")->textValue().trimmed(), QStringLiteral("Alt")) << qPrintable(shown);
        EXPECT_EQ((*stored)->fieldGet("BETRAG")->numberValue(), 1.5) << qPrintable(shown);
        EXPECT_EQ((*stored)->fieldGet("NOTIZ")->textValue(), QStringLiteral("alte Notiz")) << qPrintable(shown);
        const QString line = lastLogLine();
        EXPECT_TRUE(line.startsWith(QStringLiteral("ActiveX-Anfrage: FIELDPUT %1 abgelehnt: ").arg(c.field)))
            << qPrintable(line);
        // The line names the reason after the field: the length that was exceeded, the character
        // that cannot be stored, or the type.
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.why))) << qPrintable(line);
    }
    EXPECT_EQ(logLines().size(), int(std::size(cases))) << "one line a refusal";
    EXPECT_TRUE(method("CLOSE").logical());
}

TEST_F(ApplicationTest, MalformedCallsAnswerNothingAndLog) {
    struct Case {
        const char* member;
        VariantList args;
    };
    // In order: an unknown member, too few arguments, too many, a number where text is expected, a
    // required argument marked as missing, and an argument for a member that takes none.
    for (const Case& c : {Case{"GIBTESNICHT", {}}, Case{"GETSYSTEMINFO", {}}, Case{"GETSYSTEMINFO", {"A", "B"}},
                          Case{"GETSYSTEMINFO", {5}}, Case{"COPY", {Variant::missing()}}, Case{"OPENVDKSDB", {"x"}}}) {
        platform::Result<Variant> r = app_->dispatch(c.member, CallKind::Method, c.args);
        // The dispatch succeeds because malformedCall writes the log line and returns an empty
        // Variant instead of passing the error on.
        ASSERT_TRUE(r.ok()) << c.member;
        EXPECT_TRUE(r->isNothing()) << c.member;
        EXPECT_TRUE(lastLogLine().startsWith(QStringLiteral("ActiveX-Anfrage fehlerhaft: ") + c.member))
            << qPrintable(lastLogLine());
    }
    // The surplus argument was rejected before the request itself ran, so no table was opened.
    EXPECT_FALSE(app_->vdksOpen());
}

TEST_F(ApplicationTest, CopyFromGdbusLeavesCrLfOnTheClipboard) {
    const QString bus = platform::com::busNameForProgId("Marovelion2000.Application").value();
    // The call below goes over the session bus to whoever owns the name. If another process held
    // it, the answer and the clipboard would not be this object's.
    ASSERT_TRUE(app_->comComponent()->ownsName("Marovelion2000.Application")) << "another Marovelion owns the name";
    QProcess gdbus;
    gdbus.start("gdbus", {"call", "--session", "--dest", bus, "--object-path", "/", "--method",
                          "de.korvalin.Automation.Invoke", "Copy", "0", "[<'Erste Zeile|Zweite'>]"});
    QEventLoop loop;
    QObject::connect(&gdbus, &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop has to run because this same process answers the call; blocking until gdbus ends
    // would leave the request unserved. If gdbus is not running, no finished signal will come to
    // end the loop, so it is skipped.
    if (gdbus.state() != QProcess::NotRunning) loop.exec();
    EXPECT_EQ(QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed(), QStringLiteral("(<1>,)"))
        << gdbus.readAllStandardError().constData();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Erste Zeile\r\nZweite"));
    // The log keeps the text as the client sent it, with "|", while the clipboard received the
    // line break.
    EXPECT_EQ(lastLogLine(), QStringLiteral("ActiveX-Anfrage: Copy (Clipboard)Erste Zeile|Zweite"));
}

TEST_F(ApplicationTest, ImportPointsWithoutTheProgramSaysSo) {
    gui::ModalScript script;
    // A missing import program is told to the user in one box and to the client as 0. Unlike most
    // requests here, it writes no log line.
    EXPECT_EQ(call("IMPORTPOINTSFROMDB").integer(), 0);
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_EQ(script.requests()[0].caption, QStringLiteral("Korvalin Marovelion 5 Punktimport"));
    EXPECT_EQ(
        script.requests()[0].text,
        QStringLiteral("Ich habe das Programm zum Importieren der Punkte nicht gefunden!\r\n(IMPPOINT.EXE fehlt!)"));
    EXPECT_EQ(script.requests()[0].style & gui::kIconMask, unsigned(gui::MB_ICONERROR));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(ApplicationTest, StartObjVwAndShowGesetzGoToTheShell) {
    gui::ModalScript script;  // whatever the shell's windows ask is answered
    // Before START there is no shell: the requests answer and open nothing.
    EXPECT_EQ(call("STARTOBJVW", {"01130"}).object().local(), app_.get());
    shell();
    EXPECT_EQ(call("STARTOBJVW", {"01130"}).object().local(), app_.get());
    call("STARTOBJVW", {"01130", "Darstellung"});
    call("SHOWGESETZ", {" baunvo "});
    // STARTOBJVW was called three times, but the first call came before the shell existed and
    // dispatched nothing. SHOWGESETZ leaves no entry in this list.
    EXPECT_EQ(shell_->DispatchLog(), (QStringList{"EXTRASOBJEKTVERWALTUNG", "EXTRASOBJEKTVERWALTUNG"}));
    // The name of the law is trimmed and put in upper case before it is logged.
    EXPECT_TRUE(logLines().contains(QStringLiteral("ActiveX-Anfrage: ShowGesetz BAUNVO")));
    EXPECT_FALSE(logLines().join(u'\n').contains(QStringLiteral("StartObjVw"), Qt::CaseInsensitive));
}

TEST_F(ApplicationTest, StartObjVwHandsCodeAndPageToTheCatalogue) {
    gui::ModalScript script;
    struct Opened {
        QString code, page;
    };
    std::vector<Opened> opened;
    // The opener is static, so it holds for every shell in the process, and this one refers to the
    // local vector.
    MYSHELLWINDOW::setObjectCatalogueOpener([&opened](MYSHELLWINDOW&, const QString& code, const QString& page) {
        opened.push_back({code, page});
    });
    shell();
    call("STARTOBJVW", {"01130", "Darstellung"});
    call("STARTOBJVW", {"01130"});
    call("STARTOBJVW", {""});
    // Taken out before the ASSERT below: a failing ASSERT leaves the test at once, and the opener
    // would stay behind with a reference to a vector that is gone.
    MYSHELLWINDOW::setObjectCatalogueOpener({});
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].code, "01130");
    EXPECT_EQ(opened[0].page, "Darstellung");
    EXPECT_EQ(opened[1].code, "01130");
    // A page that the client left out arrives as empty text. An empty code, in the third call,
    // still opens the catalogue.
    EXPECT_EQ(opened[1].page, "");
    EXPECT_EQ(opened[2].code, "");
    EXPECT_EQ(shell_->DispatchLog(),
              (QStringList{"EXTRASOBJEKTVERWALTUNG", "EXTRASOBJEKTVERWALTUNG", "EXTRASOBJEKTVERWALTUNG"}));
}

}  // namespace

namespace {

// A window inside the shell with typing not yet saved: its close asks the save question and
// notes a Ja in `stored`; its Cancel keeps it open.
class UnsavedWindow : public QWidget {
public:
    explicit UnsavedWindow(bool& stored) : stored_(stored) {}

protected:
    // An ignored event keeps the window open, which makes closeWindowsInside() answer false and
    // stops the program's end. Yes and No both let it close; they differ in what is noted in
    // stored_.
    void closeEvent(QCloseEvent* event) override {
        const int answer = gui::ModalSeam::instance().messageBox(
            this, QStringLiteral("Daten"), QStringLiteral("Soll ich die geänderten Daten speichern?"),
            gui::MB_YESNOCANCEL | gui::MB_ICONQUESTION);
        if (answer == gui::IDCANCEL) {
            event->ignore();
            return;
        }
        stored_ = answer == gui::IDYES;
        event->accept();
    }

private:
    // Refers to a local of the test and is written while the window closes, so that local has to
    // live until then.
    bool& stored_;
};

}  // namespace

// A client's QUIT ends the program as "Beenden" does: the windows inside the shell close through
// their own close first, so their save question decides, and a window kept open keeps the program.
// (Once ended, a process runs no event loop again: the end comes last.)
TEST_F(ApplicationTest, AClientsQuitAsksTheWindowsSaveQuestionsAndTheirCancelKeepsTheProgram) {
    gui::ModalScript script;
    bool stored = false;
    auto* window = new UnsavedWindow(stored);
    QPointer<UnsavedWindow> alive(window);
    shell()->AddChild(window);
    window->show();
    // The loop the program's end leaves: 0 when QUIT ended it, 7 when the program stayed.
    const auto quitAnswered = [&](int answer) {
        // The answer is queued before the loop starts, because the question appears inside the
        // QUIT call. On Cancel, QUIT returns without ending anything and the second timer leaves
        // the loop with 7. On Yes, QCoreApplication::exit(0) ends the loop first.
        script.pushButton(answer);
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            call("QUIT");
            QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
        });
        return loop.exec();
    };
    EXPECT_EQ(quitAnswered(gui::IDCANCEL), 7);
    EXPECT_TRUE(alive);
    EXPECT_FALSE(stored);
    EXPECT_EQ(quitAnswered(gui::IDYES), 0);
    EXPECT_TRUE(stored);
    // One question for each QUIT and no further box: the shell's own exit question did not appear,
    // since the end goes through exit and not quit.
    EXPECT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 2u);
}

// Started for automation, the program ends with its last client; that end is the program's end as
// "Beenden" is: the windows inside the shell close through their own close first, so their save
// question decides, and a window kept open keeps the program (its server named on the bus).
TEST_F(ApplicationTest, TheLastClientsEndAsksTheWindowsSaveQuestionsAndTheirCancelKeepsTheProgram) {
    // Released first on purpose: a plain assignment would build the new object while the old one
    // still held the server and its bus name.
    app_.reset();
    app_ = std::make_unique<MRV2000>(QStringList{"Marovelion", "/Automation"}, program_);
    ASSERT_FALSE(app_->interactive());
    platform::com::LocalServer* server = platform::com::LocalServer::instance();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->ownsName(QLatin1String(kMrvProgId)));
    gui::ModalScript script;
    bool stored = false;
    auto* window = new UnsavedWindow(stored);
    QPointer<UnsavedWindow> alive(window);
    shell()->AddChild(window);
    window->show();
    const auto asked = [&](std::size_t n) { return script.requests(gui::ModalKind::MessageBox).size() == n; };
    // The events are served without a loop of their own: a test before may have ended the
    // program's loop, after which no loop runs again.
    const auto servedUntil = [](const std::function<bool()>& done) {
        // The number of rounds is limited, so a condition that does not come true ends in a failed
        // check instead of a test that hangs.
        for (int i = 0; i < 3000 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };

    script.pushButton(gui::IDCANCEL);
    // Raises the signal directly instead of connecting and releasing a real client. The
    // constructor's handler puts the end off with a zero timer, so nothing happens until events
    // are served.
    emit server->lastClientReleased();
    EXPECT_TRUE(servedUntil([&] { return asked(1); }));
    EXPECT_TRUE(alive);
    EXPECT_FALSE(stored);
    // The name is given up when QUIT shuts the server down; still owning it shows that Cancel
    // stopped the end before that.
    EXPECT_TRUE(server->ownsName(QLatin1String(kMrvProgId)));

    script.pushButton(gui::IDYES);
    emit server->lastClientReleased();
    // The requests were not cleared, so the second question makes two. The name is awaited as well
    // because the server shuts down after the question has been answered.
    EXPECT_TRUE(servedUntil([&] { return asked(2) && !server->ownsName(QLatin1String(kMrvProgId)); }));
    EXPECT_TRUE(stored);
}
