// KVFSServ's members over the code conversion table KV_CODE: search, conversion of whole codes,
// the row they leave current, the index built at the first use, and the answers without the table.
#include "server/kvfsserv.h"

#include "server/kvfs_test_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace marovelion;
using kvfs_testing::logLines;
using platform::com::CallKind;
using platform::com::Variant;

namespace {

// The cases share one server and run in order, because the properties answer from the row that the
// call before them left current.
TEST_F(KvfsServTest, CodeMembersSearchConvertAndKeepTheRow) {
    start();
    // Before the first search the properties answer "0".
    EXPECT_EQ(text("CODE_MRV", {}, CallKind::Get), QStringLiteral("0"));
    EXPECT_EQ(text("ERRORMESSAGE", {}, CallKind::Get),
              QStringLiteral("Schlüsselnummer-Update nicht möglich, Datenbank noch nicht geöffnet!"));
    // Reading the properties has not opened the table; the first case below does.
    EXPECT_EQ(app_->codeTable(), nullptr);
    // mrvAfter and oldAfter are what CODE_MRV and CODE_14 must answer after the call. Misses are
    // placed after hits on purpose of the check: a row left over from the hit would show up as a
    // non-empty answer.
    const struct {
        const char* member;
        const char* code;
        const char* answer;
        const char* mrvAfter;
        const char* oldAfter;
    } cases[] = {
        {"CODE14TOMRV", " 1.1.2 ", "01120", "01120", "1.1.2"},
        {"CODEMRVTO14", "01110", "1.1.1", "01110", "1.1.1"},
        {"CODEMRVTO14", "0111", "", "", ""},  // a conversion needs the whole code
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
        // The call comes before the two property reads, since it is what moves the row.
        EXPECT_EQ(text(c.member, {c.code}), QString::fromUtf8(c.answer));
        EXPECT_EQ(text("CODE_MRV", {}, CallKind::Get), QString::fromUtf8(c.mrvAfter));
        EXPECT_EQ(text("CODE_14", {}, CallKind::Get), QString::fromUtf8(c.oldAfter));
    }
    const QStringList lines = logLines(dir_);
    const QString w = app_->workDir();
    EXPECT_TRUE(lines.contains(w + QStringLiteral("KV_CODE.CDX vorhanden!")));
    // The line is written while the table opens, before lookUp() sets its order, so either tag is
    // accepted.
    EXPECT_TRUE(lines.contains(w + QStringLiteral("KV_CODE geöffnet, aktiver Index: UPPER(CODE_MRV)")) ||
                lines.contains(w + QStringLiteral("KV_CODE geöffnet, aktiver Index: UPPER(CODE_14)")));
    // The doubled blanks belong to the code " 1.1.2 ", which is logged untrimmed although the seek
    // trims it.
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: Code14ToMrv  1.1.2  Ergebnis: 01120")));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("ActiveX-Anfrage: Code14ToMrv 1.1. Ergebnis: nicht gefunden!Index: UPPER(CODE_14)")));
    // This conversion does not log the index after a miss, so its line ends behind "Ergebnis: ".
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: CodeMrvTo14 0111 Ergebnis: ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ActiveX-Anfrage: Code_14 Ergebnis: 6.1")));
}

// The server is built by hand here, because the index must be removed after the work directory is
// made and before the server exists.
TEST_F(KvfsServTest, AMissingCodeIndexIsBuiltAtTheFirstUse) {
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KV_CODE.CDX")));
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    // Construction alone must not build the index; the first conversion below does.
    EXPECT_FALSE(QFile::exists(dir_ + QStringLiteral("/KV_CODE.CDX")));
    EXPECT_EQ(text("CODE14TOMRV", {"1.1"}), QStringLiteral("01100"));
    // The two conversions seek in different tags, so together they show that both tags of the new
    // index work.
    EXPECT_EQ(text("CODEMRVTO14", {"03100"}), QStringLiteral("6.1"));
    const QStringList lines = logLines(dir_);
    const QString w = app_->workDir();
    const qsizetype at = lines.indexOf(QStringLiteral("Erstelle ") + w + QStringLiteral("KV_CODE.CDX"));
    // An assertion that ends the test, because with -1 the lines read below would be unrelated
    // ones.
    ASSERT_GE(at, 0);
    // The two tags must be reported directly after the start line, CODE_MRV first.
    EXPECT_EQ(lines[at + 1], QStringLiteral("KV_CODE.CDX - CODE_MRV ok"));
    EXPECT_EQ(lines[at + 2], QStringLiteral("KV_CODE.CDX - CODE_14 ok"));
}

// With the table file gone, the lookups answer an empty text and the property answers "0".
TEST_F(KvfsServTest, WithoutTheCodeTableTheMembersAnswerTheirFailureValues) {
    ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KV_CODE.DBF")));
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KV_CODE.CDX")));
    program_ = kvfs_testing::programIn(dir_);
    app_ = std::make_unique<KVFSSERV>(QStringList{program_}, program_);
    // No failed opening is kept, so each of these calls tries again.
    for (const char* m : {"SEARCH_CODE_14", "SEARCH_CODE_MRV", "CODE14TOMRV", "CODEMRVTO14"})
        EXPECT_EQ(text(m, {"1.1"}), QString()) << m;
    EXPECT_EQ(text("CODE_14", {}, CallKind::Get), QStringLiteral("0"));
    // The index file must not be mentioned at all: without the table no attempt to build it may be
    // logged.
    EXPECT_FALSE(logLines(dir_).join(u'\n').contains(QStringLiteral("KV_CODE.CDX")));
}

}  // namespace
