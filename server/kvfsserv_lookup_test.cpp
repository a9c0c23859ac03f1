// KVFSServ's members over the designation table: the profile table opened, seek, field reads,
// the code lists, hidden deleted records, the re-read on notification, and the message and
// table boxes.
#include "server/kvfsserv.h"

#include "app/catalogue/db_obj_verw.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/value.h"
#include "server/kvfs_test_fixture.h"
#include "tools/dbfbuild/table_builder.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace marovelion;
using kvfs_testing::logLines;
using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;
namespace gui = platform::gui;

namespace {

// Holds one SEEK and what must be readable right after it. The rows run against one open table, so
// what a row expects can depend on the record the row before it left current.
struct SeekCase {
    const char* key;
    const char* answer;
    const char* codeAfter;  // FIELDGET CODE_NR afterwards
    const char* message;    // ERRORMESSAGE afterwards
};

TEST_F(KvfsServTest, SeekTrimsUpperCasesAndFindsTheFirstCodeOfAPrefix) {
    start();
    // The order of the rows matters: the two blank keys expect 01110 only because the row before
    // them, 0111, made that record current. The key 01 matches several codes and must give 01000,
    // the lowest of them.
    const SeekCase cases[] = {
        {" 01120 ", "1", "01120", ""},
        {"01", "1", "01000", ""},
        {"0111", "1", "01110", ""},
        {"", "0", "01110", "Leerer Suchstring"},  // the record stays
        {"   ", "0", "01110", "Leerer Suchstring"},
        {"99", "0", "", ""},  // the empty record behind the last
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(text("SEEK", {c.key}), QString::fromUtf8(c.answer));
        // Read before FIELDGET, because a field read stores a message of its own and would cover
        // the one SEEK left.
        EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get), QString::fromUtf8(c.message));
        EXPECT_EQ(text("FIELDGET", {"CODE_NR"}), QString::fromUtf8(c.codeAfter));
    }
    // Two log lines belong to one request. The one with the result carries the trimmed key; the
    // other carries the key as it came, so " 01120 " leaves two blanks after Seek and one at the
    // end.
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: Seek 01120 Ergebnis: 1")));
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: Seek  01120 ")));
    // A missing argument counts as the empty text.
    EXPECT_EQ(text("SEEK"), QStringLiteral("0"));
}

TEST_F(KvfsServTest, FieldGetAnswersTextsNumbersAndTheEmptyRecord) {
    start();
    ASSERT_EQ(text("SEEK", {"01110"}), QStringLiteral("1"));
    // The fields are read from the one record found above. SYMB and GIBTSNICHT both answer an
    // empty text, and just the message tells an empty field from one the table does not have.
    const struct {
        const char* field;
        const char* value;
        const char* message;
    } cases[] = {
        {"TYPUS", "Kleinsiedlungsgebiete", "fieldget successful"},
        {"typus", "Kleinsiedlungsgebiete", "fieldget successful"},
        {"HPANG", "12,5", "fieldget successful"},  // a text keeps its comma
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
    // A failed seek leaves the empty record current. A text field then reads as nothing, while a
    // number still comes formatted with its two decimals, 0.00.
    ASSERT_EQ(text("SEEK", {"99"}), QStringLiteral("0"));
    EXPECT_EQ(text("FIELDGET", {"TYPUS"}), QString());
    EXPECT_EQ(text("FIELDGET", {"L_N_LSTARK"}), QStringLiteral("0.00"));
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: Fieldget TYPUS Ergebnis: ")));
}

// An older code must match as a whole, unlike SEEK's prefixes: 1.1. is the beginning of 1.1.2 and
// still finds nothing. Blanks around the code are dropped first.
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
        // The row with the empty code checks the answer and the message alone; its codeAfter is
        // not compared.
        if (*c.code) {
            EXPECT_EQ(text("FIELDGET", {"CODE_NR"}), QString::fromUtf8(c.codeAfter));
        }
    }
    // Checked after two failing rows, so the return to the CODE_NR order is shown for misses as
    // well as for hits. SEEK looks for code numbers and relies on that order.
    EXPECT_EQ(app_->server()->OrderName().toUpper(), QStringLiteral("CODE_NR"));
    EXPECT_TRUE(logLines(dir_).contains(QStringLiteral("ActiveX-Anfrage: SeekAltCode 1.1.2 Ergebnis: 1")));
}

TEST_F(KvfsServTest, AMissingIndexIsRebuiltOnOpen) {
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    // The index has to go before the KVFSSERV object exists, because its constructor already opens
    // the table.
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KVNT0000.CDX")));
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    ASSERT_NE(app_->server(), nullptr);
    EXPECT_TRUE(QFile::exists(dir_ + QStringLiteral("/KVNT0000.CDX")));
    // That the file exists again says little about its content; a seek by code shows the rebuilt
    // index can be used.
    EXPECT_EQ(text("SEEK", {"03100"}), QStringLiteral("1"));
    EXPECT_EQ(text("FIELDGET", {"TYPUS"}), QStringLiteral("Straßenbegrenzungslinie"));
    // The catalogue's table class builds the older codes' tag too, so they are found.
    EXPECT_EQ(text("SEEKALTCODE", {"6.1"}), QStringLiteral("1"));
}

TEST_F(KvfsServTest, WithoutTheOlderCodesTagSeekAltCodeAnswersEmpty) {
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    // Replaces the table by one whose only tag is CODE_NR and which has no field for the older
    // codes, so selecting the ALT_CODE order has to fail.
    ASSERT_TRUE(dbfbuild::buildFromText(QStringLiteral("TABLE KVNT0000\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\n"
                                                       "TAG CODE_NR UPPER(CODE_NR)\nCOLUMNS CODE_NR|TYPUS\nROWS\n"
                                                       "01100|Wohnbauflächen\n"),
                                        dir_)
                    .ok());
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    ASSERT_NE(app_->server(), nullptr);
    ASSERT_EQ(text("SEEK", {"01100"}), QStringLiteral("1"));
    // The answer is empty and not 0: 0 means a code was looked for and not found, while here the
    // search could not be made.
    EXPECT_EQ(text("SEEKALTCODE", {"1.1"}), QString());
    EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get), QStringLiteral("Index ALT_CODE konnte nicht gesetzt werden"));
    // The order stays as it was.
    EXPECT_EQ(app_->server()->OrderName().toUpper(), QStringLiteral("CODE_NR"));
}

TEST_F(KvfsServTest, AMissingProfileTableShowsTheBoxAndLeavesNoTable) {
    // Must be in place before the server object is built, since the box already comes up during
    // construction.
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
    // The style also carries other flags, so the icon bits are masked out before the comparison.
    EXPECT_EQ(boxes[0].style & gui::kIconMask, unsigned(gui::MB_ICONWARNING));
    const QStringList lines = logLines(dir_);
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: OpenServer KVNT0000 Ergebnis: Fehler")));
    EXPECT_TRUE(lines.contains(QStringLiteral("_oServer couldn't be initialized!")));
    // The look-ups answer their failure values; FIELDGET tries to open the table once more.
    EXPECT_EQ(text("SEEK", {"01100"}), QStringLiteral("0"));
    EXPECT_EQ(text("FIELDGET", {"TYPUS"}), QString());
    // SEEK reports its failure as 0; the other look-ups answer an empty text.
    EXPECT_EQ(text("SEEKALTCODE", {"1.1"}), QString());
    EXPECT_EQ(text("GETKEYS", {"FLAECHE", "1", "#"}), QString());
    // One box came from the constructor and one from FIELDGET's new attempt to open the table.
    // SEEK, SEEKALTCODE and GETKEYS added none.
    EXPECT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 2u);
}

TEST_F(KvfsServTest, OpenServerWithAnyArgumentReopensTheCurrentProfile) {
    start();
    // Moves off the first record, so that 01000 below can only come from the table having been
    // opened anew.
    ASSERT_EQ(text("SEEK", {"03110"}), QStringLiteral("1"));
    call("OPENSERVER", {"IRGENDWAS"});
    // A new table: its first record is current.
    EXPECT_EQ(text("FIELDGET", {"CODE_NR"}), QStringLiteral("01000"));
    gui::ModalScript script;
    // The old table is closed and its file removed, so the next OPENSERVER has nothing to open.
    // The failure must end in a null server, not in the closed table being kept.
    app_->server()->Close();
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KVNT0000.DBF")));
    call("OPENSERVER");
    EXPECT_EQ(app_->server(), nullptr);
    EXPECT_EQ(logLines(dir_).last(), QStringLiteral("ActiveX-Anfrage: OpenServer KVNT0000 Ergebnis: Fehler"));
}

TEST_F(KvfsServTest, GetKeysListsTheCodesWhoseFieldHoldsTheValue) {
    start();
    ASSERT_EQ(text("SEEK", {"01120"}), QStringLiteral("1"));
    // The arguments are field, value and separator. An empty or missing separator becomes #, and
    // each code is followed by the separator, the last one too. Field names and values match in
    // either case, so mode with marki finds 03100.
    const struct {
        VariantList args;
        const char* answer;
    } cases[] = {
        {{"FLAECHE", "1", "|"}, "01100|01110|01120|"},
        {{"FLAECHE", "1", ""}, "01100#01110#01120#"},
        {{"FLAECHE", "1", Variant::missing()}, "01100#01110#01120#"},
        {{"mode", "marki", ";"}, "03100;"},
        {{"MODE", "MARKI ", ";"}, ""},  // the value is compared with its blanks
        {{"MODE", "HA", ";"}, ""},      // whole values: HA_FL does not begin a match
        {{"typus", "baum", ";"}, "03110;"},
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
        // The record is deleted through a table object of its own, closed again before the server
        // opens the file. The order is set before the seek because the seek looks in the active
        // order.
        MyServer t(platform::fs::windowsPath(dir_) + QStringLiteral("\\KVNT0000"), false);
        ASSERT_TRUE(t.SetOrder(QStringLiteral("CODE_NR")));
        ASSERT_TRUE(t.Seek(platform::xbase::Value(QStringLiteral("01110"))));
        ASSERT_TRUE(t.Delete());
        t.Close();
    }
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    // The same request gives three codes on the untouched table; 01110 is now left out.
    EXPECT_EQ(text("GETKEYS", {"FLAECHE", "1", "#"}), QStringLiteral("01100#01120#"));
    // 01110 was the record the prefix 0111 found, so with it hidden the seek misses and does not
    // go on to 01120.
    EXPECT_EQ(text("SEEK", {"0111"}), QStringLiteral("0"));
}

TEST_F(KvfsServTest, NotifyTenReadsWhatAnotherWriterStored) {
    start();
    ASSERT_EQ(text("SEEK", {"01100"}), QStringLiteral("1"));
    // The old text is read first, so the server has already had this record in hand when the other
    // writer changes it.
    ASSERT_EQ(text("FIELDGET", {"TYPUS"}), QStringLiteral("Wohnbauflächen"));
    {
        // A second table object on the same file plays the other writer while the server keeps its
        // table open. SaveRecord stores the change before the server is notified.
        MyServer other(platform::fs::windowsPath(dir_) + QStringLiteral("\\KVNT0000"));
        ASSERT_TRUE(other.SetOrder(QStringLiteral("CODE_NR")));
        ASSERT_TRUE(other.Seek(platform::xbase::Value(QStringLiteral("01100"))));
        ASSERT_TRUE(other.FieldPut("TYPUS", platform::xbase::Value(QStringLiteral("Wohnbauflächen neu"))));
        ASSERT_TRUE(other.SaveRecord());
    }
    // The record is not sought again: the notification alone has to bring the new text into the
    // current record.
    call("NOTIFY", {10});
    EXPECT_EQ(text("FIELDGET", {"TYPUS"}), QStringLiteral("Wohnbauflächen neu"));
}

TEST_F(KvfsServTest, ShowMessageChoosesItsIconByType) {
    start();
    gui::ModalScript script;
    EXPECT_EQ(text("CAPTION", {}, CallKind::Get), QStringLiteral("Korvalin"));
    // The type is trimmed and compared without regard to case, and each | in the text becomes a
    // line break, so eins|zwei is shown on two lines.
    call("SHOWMESSAGE", {" info ", "eins|zwei"});
    // The new caption applies to the boxes that follow; the first one keeps Korvalin.
    call("CAPTION", {"Planung"}, CallKind::Put);
    call("SHOWMESSAGE", {"WARNING", "w"});
    call("SHOWMESSAGE", {"Error", "e"});
    // A type the server does not know still gives a box, but with a fixed caption and a text
    // naming the type. The caller's text f and the caption Planung are not used.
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
    // Only SHOWSERVER's box is counted, so opening the table again went through without a message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Server"));
    // Only the end of the path is compared, in upper case, because the directory before it depends
    // on where the tests run.
    EXPECT_TRUE(boxes[0].text.toUpper().endsWith(QStringLiteral("KVNT0000.DBF"))) << qPrintable(boxes[0].text);
    EXPECT_EQ(boxes[0].style & (gui::MB_TOPMOST | gui::MB_SETFOREGROUND), gui::MB_TOPMOST | gui::MB_SETFOREGROUND);
}

}  // namespace
