// A table another xBase engine wrote (testdata/xbase-peer, see its README): our engine reads,
// seeks and walks every tag of it, changes it with every tag kept right, and the tags it builds
// itself on a copy carry the header fields the format fixes as that engine wrote them. The
// consistency checker accepts the file and refuses the two header faults that made that engine
// refuse our files; a read-write open mends those faults in files we wrote before.
#include "platform/xbase/table.h"

#include "platform/base/byte_order.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/codepage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace platform::xbase {
namespace {

using byte_order::readLe16;
using byte_order::writeLe16;

// Runs the table engine against a table with index that another engine wrote, working on copies so
// the stored files stay as they are. Rows read in natural order serve as the reference:
// expectEveryTagRight derives from them which records a tag must hold and in what order, then
// compares that with walks and seeks through the index. The header tests build the same tags anew
// and compare single header fields byte by byte. The last tests damage header bytes on purpose, to
// see the checker refuse them and a writing open put them right.
QString peerDir() { return testing_env::sourceDir() + QStringLiteral("/platform/xbase/testdata/xbase-peer"); }

// A file that cannot be opened gives the same empty result as an empty one, so callers that need
// the content must test for that.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content; a short write counts as failure.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Copies the fixture (the index too, unless `withIndex` is false) into a new directory `name`;
// answers the path of the DBF there.
QString copyPeer(const QString& name, bool withIndex = true) {
    // The checks here are EXPECT and not ASSERT, because ASSERT returns without a value and so
    // works only in void functions.
    const QString dir = testing_env::freshDir(name);
    EXPECT_FALSE(dir.isEmpty());
    for (const char* file : {"PEER.DBF", "PEER.FPT", "PEER.CDX"}) {
        // Without the index the copy starts with no tags, and createOrder can build them all from
        // the records.
        if (!withIndex && QByteArray(file).endsWith("CDX")) continue;
        const QByteArray bytes = readAll(peerDir() + QLatin1Char('/') + QLatin1String(file));
        EXPECT_FALSE(bytes.isEmpty()) << file;
        EXPECT_TRUE(writeAll(dir + QLatin1Char('/') + QLatin1String(file), bytes)) << file;
    }
    return dir + QStringLiteral("/PEER.DBF");
}

// Swaps the last three letters and keeps the dot: ".../PEER.DBF" becomes ".../PEER.CDX".
QString cdxOf(const QString& dbf) { return dbf.left(dbf.size() - 3) + QStringLiteral("CDX"); }

// A tag of the fixture's production index, as its README gives it, and how a record's key
// compares (the key bytes of character tags, the value of numeric and date tags).
struct PeerTag {
    const char* name;
    const char* key;
    const char* forExpression;
    bool unique;
    bool descending;
    char keyType;
    int keyLength;
};

// The list covers the variants of a tag: a FOR condition (CODE), descending (MENGESTR), unique
// (UCODE), a number and a date as such and as text. The key texts are compared literally with what
// the index reports, so even the blanks in "UPPER( NAME )" matter.
const std::vector<PeerTag>& peerTags() {
    static const std::vector<PeerTag> tags = {
        {"NAME", "UPPER( NAME )", "", false, false, 'C', 20},
        {"ORT", "ORT", "", false, false, 'C', 16},
        {"CODE", "CODE", "AKTIV", false, false, 'C', 10},
        {"MENGESTR", "STR( MENGE, 10, 2 )", "", false, true, 'C', 10},
        {"MENGE", "MENGE", "", false, false, 'N', 8},
        {"DATUM", "DATUM", "", false, false, 'D', 8},
        {"DATUMS", "DTOS( DATUM )", "", false, false, 'C', 8},
        {"UCODE", "CODE", "", true, false, 'C', 10},
    };
    return tags;
}

// Key type and length are left out, since an order definition has no place for them. The engine
// has to derive them from the expression, and the tests then hold its result against this table.
OrderDefinition definitionOf(const PeerTag& t) {
    return {QString::fromLatin1(t.name), QString::fromLatin1(t.key), QString::fromLatin1(t.forExpression), t.unique,
            t.descending};
}

// What the test knows of a record, read through the natural order.
struct Row {
    // The texts keep the blanks that fill the field, so they compare like the keys in the index.
    std::uint32_t recno;
    QString name, ort, code;
    double menge;
    QDate datum;
    bool aktiv;
    QString notiz;
};

// Reads through order 0, without any tag, so that a faulty index cannot distort the reference.
// Afterwards the table is left in natural order, past its last record.
std::vector<Row> readRows(Table& t) {
    std::vector<Row> rows;
    EXPECT_TRUE(t.setOrder(0).ok());
    EXPECT_TRUE(t.goTop().ok());
    while (!t.eof()) {
        Row r;
        r.recno = t.recNo();
        r.name = t.fieldGet("NAME")->textValue();
        r.ort = t.fieldGet("ORT")->textValue();
        r.code = t.fieldGet("CODE")->textValue();
        r.menge = t.fieldGet("MENGE")->numberValue();
        r.datum = t.fieldGet("DATUM")->dateValue();
        r.aktiv = t.fieldGet("AKTIV")->logicalValue();
        // The memo is fetched with its message because its text lies in another file, whose
        // failure should show up as such and not as an empty note.
        Result<Value> memo = t.fieldGet("NOTIZ");
        EXPECT_TRUE(memo.ok()) << memo.message().toStdString();
        r.notiz = memo.ok() ? memo->textValue() : QString();
        rows.push_back(r);
        EXPECT_TRUE(t.skip().ok());
    }
    return rows;
}

// The key of a row in a tag, comparable with < in the tag's ascending order: character keys as
// their Windows-1252 bytes (hex, so that QString order is byte order), numbers and dates as a
// sortable text of their value.
QString sortKey(const PeerTag& tag, const Row& r) {
    const QString name(QLatin1String(tag.name));
    // Hex digits sort in the same order as the bytes they stand for, 0 to 9 before a to f, and two
    // digits per byte keep the positions aligned.
    auto bytes = [](const QString& s) { return QString::fromLatin1(toWindows1252(s).toHex()); };
    if (name == "NAME") return bytes(r.name.toUpper());
    if (name == "ORT") return bytes(r.ort);
    if (name == "CODE" || name == "UCODE") return bytes(r.code);
    // Formatted as STR( MENGE, 10, 2 ) does it: ten places, two decimals, filled with blanks on
    // the left. It is compared as text, because the tag's key is text too. That this tag descends
    // is left to the caller.
    if (name == "MENGESTR") return bytes(QString::asprintf("%10.2f", r.menge));
    // The added 1e9 keeps negative amounts sortable as text: -99.5 becomes 00000000999999900.50
    // and 1234.75 becomes 00000001000001234.75, so the smaller one still sorts first. Amounts of
    // -1e9 and below would break this.
    if (name == "MENGE") return QString::asprintf("%020.2f", r.menge + 1e9);
    // Day numbers are padded to ten digits to sort as text; 28 February 2023 is 0002460004.
    if (name == "DATUM") return QString::number(r.datum.toJulianDay()).rightJustified(10, u'0');
    return r.datum.toString(QStringLiteral("yyyyMMdd"));  // DATUMS
}

// The value to seek a row's key with.
Value seekValue(const PeerTag& tag, const Row& r) {
    // Follows the cases of sortKey, but with values of the tag's own type: a number for MENGE, a
    // date for DATUM, text for the others. A new tag needs its case in both functions, or it falls
    // through to the DATUMS one.
    const QString name(QLatin1String(tag.name));
    if (name == "NAME") return Value(r.name.toUpper());
    if (name == "ORT") return Value(r.ort);
    if (name == "CODE" || name == "UCODE") return Value(r.code);
    if (name == "MENGESTR") return Value(QString::asprintf("%10.2f", r.menge));
    if (name == "MENGE") return Value::number(r.menge, 2);
    if (name == "DATUM") return Value::date(r.datum);
    return Value(r.datum.toString(QStringLiteral("yyyyMMdd")));
}

// AKTIV is the only FOR condition in the tag list, so a condition that is not empty means that
// field. A tag with another condition would need its own rule here.
bool inTag(const PeerTag& tag, const Row& r) { return QByteArray(tag.forExpression).isEmpty() || r.aktiv; }

// Walks every tag: it holds the rows it should (all, those of its FOR condition, one per key
// when unique), in its order; every row is found by a seek for its key; the checkers agree.
void expectEveryTagRight(Table& t) {
    // The reference is read before any tag is selected, since readRows switches the order itself.
    const std::vector<Row> rows = readRows(t);
    // The map points into `rows`, which therefore must not change for the rest of the function.
    std::map<std::uint32_t, const Row*> byRecno;
    for (const Row& r : rows) byRecno[r.recno] = &r;
    for (const PeerTag& tag : peerTags()) {
        SCOPED_TRACE(tag.name);
        std::optional<OrderInfo> info = t.orderInfo(QString::fromLatin1(tag.name));
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->keyExpression, QString::fromLatin1(tag.key));
        EXPECT_EQ(info->forExpression, QString::fromLatin1(tag.forExpression));
        EXPECT_EQ(info->unique, tag.unique);
        EXPECT_EQ(info->descending, tag.descending);
        EXPECT_EQ(info->keyType, tag.keyType);
        EXPECT_EQ(info->keyLength, tag.keyLength);
        std::set<QString> distinct;
        std::size_t expected = 0;
        for (const Row& r : rows)
            if (inTag(tag, r)) {
                ++expected;
                distinct.insert(sortKey(tag, r));
            }
        // A unique tag holds one record per key: three rows with the same code count once. Other
        // tags hold all rows that meet their condition.
        if (tag.unique) expected = distinct.size();
        ASSERT_TRUE(t.setOrder(QString::fromLatin1(tag.name)).ok());
        ASSERT_TRUE(t.goTop().ok());
        std::size_t seen = 0;
        QString last;
        while (!t.eof()) {
            // A record number unknown to the natural order ends the check here, before the lookup
            // below would create an empty entry and follow a null pointer.
            ASSERT_TRUE(byRecno.count(t.recNo())) << t.recNo();
            const Row& r = *byRecno[t.recNo()];
            EXPECT_TRUE(inTag(tag, r)) << r.recno;
            const QString key = sortKey(tag, r);
            // The first key has no predecessor. After that, equal neighbours are allowed except in
            // a unique tag, where two equal keys in a row would be a duplicate.
            if (seen > 0) {
                if (tag.descending)
                    EXPECT_LE(key, last) << r.recno;
                else if (tag.unique)
                    EXPECT_LT(last, key) << r.recno;
                else
                    EXPECT_LE(last, key) << r.recno;
            }
            last = key;
            ++seen;
            ASSERT_TRUE(t.skip().ok());
        }
        // Right order alone would not show a missing record; the count does.
        EXPECT_EQ(seen, expected);
        for (const Row& r : rows) {
            if (!inTag(tag, r)) continue;
            // Seeks are made for rows a unique tag left out as well, since their key is still held
            // by another record.
            Result<bool> hit = t.seek(seekValue(tag, r));
            ASSERT_TRUE(hit.ok()) << hit.message().toStdString();
            ASSERT_TRUE(*hit) << r.recno;
            // Only the key is compared, not the record number: several rows may share a key, and
            // the seek may stop on another of them.
            EXPECT_EQ(sortKey(tag, *byRecno[t.recNo()]), sortKey(tag, r)) << r.recno;
        }
    }
    // The walks above see order and membership; verifyIndexes recomputes the key bytes from the
    // records and checks the structure of the file as well.
    ASSERT_TRUE(t.setOrder(0).ok());
    const Status verified = t.verifyIndexes();
    EXPECT_TRUE(verified.ok()) << verified.message().toStdString();
}

// Opens the index by itself, apart from a table, and for reading only, so the check sees the
// headers as they lie on disk and does not mend them first. The tests call it once their table
// object is gone.
void expectFileConsistent(const QString& cdx) {
    auto f = CdxFile::open(cdx, true);
    ASSERT_TRUE(f.ok()) << f.message().toStdString();
    auto summary = checkCdxFile(**f);
    EXPECT_TRUE(summary.ok()) << summary.message().toStdString();
}

class TablePeerTest : public ::testing::Test {
protected:
    // The setting belongs to the class, not to one table, and might be left over from another
    // test. Record 7 of the fixture is marked deleted; if such records were hidden, the row counts
    // would not come out.
    void SetUp() override { Table::setHideDeleted(false); }
};

struct OpenCase {
    const char* label;
    bool shared;
    bool readOnly;
};

// GoogleTest finds this overload by itself and prints the label in its messages instead of the raw
// bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }

class TablePeerOpenTest : public TablePeerTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(TablePeerOpenTest, ReadsSeeksAndWalksEveryTagAndLeavesTheFileAsItWas) {
    const QString dbf = copyPeer(QStringLiteral("lesen"));
    // Taken before the table is opened, to compare with the file after it has been closed at the
    // end of the block.
    const QByteArray before = readAll(cdxOf(dbf));
    {
        OpenOptions o;
        o.shared = GetParam().shared;
        o.readOnly = GetParam().readOnly;
        auto opened = Table::open(dbf, o);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Table& t = **opened;
        EXPECT_EQ(*t.recCount(), 60u);
        QStringList names;
        for (const PeerTag& tag : peerTags()) names << QString::fromLatin1(tag.name);
        QStringList actual = t.orderNames();
        names.sort();
        actual.sort();
        EXPECT_EQ(actual, names);
        // The deletion mark has to be read from the other engine's record too; the change test
        // later recalls this same record.
        ASSERT_TRUE(t.goTo(7).ok());
        EXPECT_TRUE(t.deleted());
        // A memo on every fourth record, each longer than the one before.
        const std::vector<Row> rows = readRows(t);
        ASSERT_EQ(rows.size(), 60u);
        // Starting at 0 makes the memo of record 4 prove that it is not empty; those of records 8,
        // 12 and so on must then grow. Mixed-up memo blocks would break the sequence.
        int lastLength = 0;
        for (const Row& r : rows) {
            if (r.recno % 4 == 0) {
                EXPECT_GT(r.notiz.size(), lastLength) << r.recno;
                lastLength = int(r.notiz.size());
            } else {
                EXPECT_TRUE(r.notiz.isEmpty()) << r.recno;
            }
        }
        // Record 2: the umlaut shows that the code page is decoded, and the six blanks behind ten
        // letters that the field comes back at its full width of 16.
        EXPECT_EQ(rows[1].ort, QStringLiteral("Überlingen      "));
        expectEveryTagRight(t);
    }
    expectFileConsistent(cdxOf(dbf));
    EXPECT_EQ(readAll(cdxOf(dbf)), before);  // reading writes nothing, and the headers need no mending
}

// The label becomes part of the test name, where GoogleTest accepts no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Opens, TablePeerOpenTest,
                         ::testing::Values(OpenCase{"SharedReadOnly", true, true}, OpenCase{"Shared", true, false},
                                           OpenCase{"Exclusive", false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

class TablePeerChangeTest : public TablePeerTest, public ::testing::WithParamInterface<bool> {};

// Makes the changes that move keys, through shared and exclusive opens, and checks all tags twice:
// on the open table, and again after a reopen, which sees only what reached the files.
TEST_P(TablePeerChangeTest, AppendsChangesAndDeletesWithEveryTagKeptRight) {
    const QString dbf = copyPeer(QStringLiteral("aendern"));
    OpenOptions o;
    o.shared = GetParam();
    {
        auto opened = Table::open(dbf, o);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Table& t = **opened;
        // Two new records: one left out by CODE's FOR condition, one with a code others have.
        ASSERT_TRUE(t.append().ok());
        ASSERT_TRUE(t.fieldPut("NAME", Value(QStringLiteral("Neumann 61"))).ok());
        ASSERT_TRUE(t.fieldPut("ORT", Value(QStringLiteral("Lübeck"))).ok());
        ASSERT_TRUE(t.fieldPut("CODE", Value(QStringLiteral("00099"))).ok());
        // A negative amount: its numeric key must sort before the positive ones, while the text
        // key in MENGESTR follows the characters.
        ASSERT_TRUE(t.fieldPut("MENGE", Value::number(-99.5, 2)).ok());
        ASSERT_TRUE(t.fieldPut("DATUM", Value::date(QDate(2023, 2, 28))).ok());
        ASSERT_TRUE(t.fieldPut("AKTIV", Value(false)).ok());
        ASSERT_TRUE(t.fieldPut("NOTIZ", Value(QStringLiteral("Neuer Eintrag in Lübeck"))).ok());
        ASSERT_TRUE(t.commit().ok());
        ASSERT_TRUE(t.unlockAll().ok());
        ASSERT_TRUE(t.append().ok());
        // The lower-case umlaut makes UPPER() work beyond the plain letters: the key in NAME has
        // to begin with Ä.
        ASSERT_TRUE(t.fieldPut("NAME", Value(QStringLiteral("ärmel 62"))).ok());
        ASSERT_TRUE(t.fieldPut("ORT", Value(QStringLiteral("Öhringen"))).ok());
        ASSERT_TRUE(t.fieldPut("CODE", Value(QStringLiteral("00014"))).ok());
        ASSERT_TRUE(t.fieldPut("MENGE", Value::number(1234.75, 2)).ok());
        ASSERT_TRUE(t.fieldPut("DATUM", Value::date(QDate(2026, 1, 1))).ok());
        ASSERT_TRUE(t.fieldPut("AKTIV", Value(true)).ok());
        ASSERT_TRUE(t.commit().ok());
        ASSERT_TRUE(t.unlockAll().ok());
        // Every key of record 26 moves (it leaves CODE's FOR condition; its code is held in
        // UCODE by record 3, its new one by record 23); record 12 changes only its memo; 10 is
        // deleted, 7 recalled.
        ASSERT_TRUE(t.goTo(26).ok());
        // Existing records are locked before they are changed, as a shared table requires; the
        // records appended above are written without a lock call of their own. The dereferenced
        // result must be true, so a lock that was not granted ends the test as well.
        ASSERT_TRUE(*t.lockRecord());
        ASSERT_TRUE(t.fieldPut("NAME", Value(QStringLiteral("Zyx 26"))).ok());
        ASSERT_TRUE(t.fieldPut("ORT", Value(QStringLiteral("Aachen"))).ok());
        ASSERT_TRUE(t.fieldPut("CODE", Value(QStringLiteral("00000"))).ok());
        ASSERT_TRUE(t.fieldPut("MENGE", Value::number(0.5, 2)).ok());
        ASSERT_TRUE(t.fieldPut("DATUM", Value::date(QDate(1999, 12, 31))).ok());
        ASSERT_TRUE(t.fieldPut("AKTIV", Value(false)).ok());
        ASSERT_TRUE(t.commit().ok());
        ASSERT_TRUE(t.unlockAll().ok());
        ASSERT_TRUE(t.goTo(12).ok());
        ASSERT_TRUE(*t.lockRecord());
        // Ten characters and 600 times x make 610, the length looked for after the reopen. The new
        // text is meant to need more room than a short note.
        ASSERT_TRUE(t.fieldPut("NOTIZ", Value(QStringLiteral("Geändert: ") + QString(600, u'x'))).ok());
        ASSERT_TRUE(t.commit().ok());
        ASSERT_TRUE(t.unlockAll().ok());
        for (std::uint32_t r : {10u, 7u}) {
            ASSERT_TRUE(t.goTo(r).ok());
            ASSERT_TRUE(*t.lockRecord());
            // Record 10 gets its mark, record 7 loses it. Neither changes a key, and deleted
            // records stay in the tags, so the walks must still find both.
            ASSERT_TRUE((r == 10 ? t.deleteRecord() : t.recall()).ok());
            ASSERT_TRUE(t.commit().ok());
            ASSERT_TRUE(t.unlockAll().ok());
        }
        expectEveryTagRight(t);
    }
    expectFileConsistent(cdxOf(dbf));
    // Opened with the default options, whichever way the changes were made.
    auto again = Table::open(dbf);
    ASSERT_TRUE(again.ok()) << again.message().toStdString();
    Table& t = **again;
    // The 60 records of the fixture and the two appended ones; deleting record 10 only marks it
    // and does not lower the count.
    EXPECT_EQ(*t.recCount(), 62u);
    ASSERT_TRUE(t.goTo(61).ok());
    EXPECT_EQ(t.fieldGet("NOTIZ")->textValue(), QStringLiteral("Neuer Eintrag in Lübeck"));
    ASSERT_TRUE(t.goTo(12).ok());
    EXPECT_EQ(t.fieldGet("NOTIZ")->textValue().size(), 610);
    EXPECT_TRUE(t.goTo(10).ok() && t.deleted());
    EXPECT_TRUE(t.goTo(7).ok() && !t.deleted());
    ASSERT_TRUE(t.setOrder("ORT").ok());
    ASSERT_TRUE(*t.seek(Value(QStringLiteral("Lübeck"))));
    EXPECT_EQ(t.recNo(), 61u);
    ASSERT_TRUE(t.setOrder("UCODE").ok());
    // Record 61 is not active and so missing from CODE, but UCODE has the same key without a
    // condition and must hold it.
    ASSERT_TRUE(*t.seek(Value(QStringLiteral("00099"))));
    EXPECT_EQ(t.recNo(), 61u);
    expectEveryTagRight(t);
}

INSTANTIATE_TEST_SUITE_P(Opens, TablePeerChangeTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Shared" : "Exclusive"); });

// --- Header fields -------------------------------------------------------------------------

// The header offsets of a CDX file: the tag directory's (0) and each tag's, by name.
std::map<QString, std::uint32_t> headerOffsets(const QString& cdx) {
    // The directory gets a name of 17 characters in brackets; tag names have at most 10, so the
    // two cannot collide in the map.
    std::map<QString, std::uint32_t> out;
    // Read-only, so that looking up the offsets leaves the file as it is; makeOld and the checker
    // test depend on that.
    auto f = CdxFile::open(cdx, true);
    EXPECT_TRUE(f.ok()) << f.message().toStdString();
    if (!f.ok()) return out;
    out[QStringLiteral("(Tag-Verzeichnis)")] = 0;
    for (const auto& tag : (*f)->impl().tags) out[tag.tagDef.name] = tag.header;
    return out;
}

// Builds the fixture's tags with our engine on a copy of its table; the path of our CDX.
QString buildPeerTagsOurselves(const QString& name) {
    // The table comes without its index, so the tags created below go into a new PEER.CDX beside
    // it, whose path is returned.
    const QString dbf = copyPeer(name, false);
    OpenOptions o;
    o.shared = false;
    auto opened = Table::open(dbf, o);
    EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
    if (!opened.ok()) return {};
    for (const PeerTag& tag : peerTags()) {
        const Status st = (*opened)->createOrder(definitionOf(tag));
        EXPECT_TRUE(st.ok()) << st.message().toStdString();
    }
    // Closed explicitly, to see a failure of the last writes; the caller reads the file's bytes
    // directly afterwards.
    EXPECT_TRUE((*opened)->close().ok());
    return cdxOf(dbf);
}

// One stretch of a header to compare, its offset counted from the start of that header and not of
// the file.
struct HeaderField {
    const char* what;
    int offset;
    int size;  // 0: the expression pool, as long as the header says
};

// The comparison is limited to these fields; the rest of a header may differ between two files
// that hold the same tags.
const HeaderField kFixedFields[] = {
    {"index options", 14, 1},
    {"signature", 15, 1},
    {"key length", 12, 2},
    {"order flag", 502, 2},
    {"FOR start in the pool", cdx::kForStartField, 2},
    {"FOR pool length", cdx::kForLengthField, 2},
    {"key start in the pool", cdx::kKeyStartField, 2},
    {"key pool length", cdx::kKeyLengthField, 2},
    {"expression pool", 512, 0},
};

QByteArray fieldBytes(const QByteArray& file, std::uint32_t header, const HeaderField& f) {
    const char* h = file.constData() + header;
    if (f.size) return file.mid(header + f.offset, f.size);
    // The pool holds the key and the FOR expression, so its length is the sum of both. It is taken
    // from the header being read, so a wrong length field also shows up as a pool of another size.
    const int pool = readLe16(h + cdx::kKeyLengthField) + readLe16(h + cdx::kForLengthField);
    return file.mid(header + 512, pool);
}

TEST_F(TablePeerTest, TagsWeBuildCarryTheHeaderFieldsThePeerWrote) {
    const QString ours = buildPeerTagsOurselves(QStringLiteral("bauen"));
    const QString theirs = peerDir() + QStringLiteral("/PEER.CDX");
    const QByteArray a = readAll(ours), b = readAll(theirs);
    const auto ourHeaders = headerOffsets(ours), theirHeaders = headerOffsets(theirs);
    ASSERT_EQ(ourHeaders.size(), peerTags().size() + 1);
    // Equal sizes, together with the loop that finds each name of the one file in the other, prove
    // that both hold the same set of tags.
    ASSERT_EQ(theirHeaders.size(), ourHeaders.size());
    // Headers are matched by name, since a tag may lie at a different offset in each file.
    for (const auto& [name, offset] : theirHeaders) {
        ASSERT_TRUE(ourHeaders.count(name)) << name.toStdString();
        for (const HeaderField& f : kFixedFields) {
            SCOPED_TRACE(name.toStdString() + ": " + f.what);
            // Compared as hex text, so that a failure prints readable bytes.
            EXPECT_EQ(fieldBytes(a, ourHeaders.at(name), f).toHex().toStdString(),
                      fieldBytes(b, offset, f).toHex().toStdString());
        }
    }
    // And the tags hold the same records in the same order.
    auto mine = Table::open(ours.left(ours.size() - 3) + QStringLiteral("DBF"), OpenOptions{true, true, {}});
    // The other engine's table is opened from a copy, as elsewhere, so that the stored fixture is
    // only read as bytes.
    const QString peerCopy = copyPeer(QStringLiteral("vergleich"));
    auto peer = Table::open(peerCopy, OpenOptions{true, true, {}});
    ASSERT_TRUE(mine.ok() && peer.ok());
    for (const PeerTag& tag : peerTags()) {
        SCOPED_TRACE(tag.name);
        // Record numbers say more than keys: they show that equal keys stand in the same sequence
        // too, and that UCODE kept the same record for a code that several have.
        std::vector<std::uint32_t> order[2];
        Table* tables[2] = {mine->get(), peer->get()};
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(tables[i]->setOrder(QString::fromLatin1(tag.name)).ok());
            ASSERT_TRUE(tables[i]->goTop().ok());
            while (!tables[i]->eof()) {
                order[i].push_back(tables[i]->recNo());
                ASSERT_TRUE(tables[i]->skip().ok());
            }
        }
        EXPECT_EQ(order[0], order[1]);
    }
}

// --- The checker and the mend of our older files -------------------------------------------

struct Fault {
    // One way to damage an index file: `apply` gets the file's bytes and the header offsets by tag
    // name and changes the bytes in place.
    const char* label;
    const char* message;  // a part of the checker's complaint; null: none
    std::function<void(QByteArray&, const std::map<QString, std::uint32_t>&)> apply;
};

const std::vector<Fault>& faults() {
    // The first entry changes nothing. It shows that the checker accepts the file as it was, so
    // the refusals of the other two come from their patch alone.
    static const std::vector<Fault> f = {
        {"AsWritten", nullptr, [](QByteArray&, const std::map<QString, std::uint32_t>&) {}},
        {"DirectoryWithoutItsMark", "Indexoptionen",
         [](QByteArray& b, const std::map<QString, std::uint32_t>&) { b[14] = char(0x60); }},
        {"ForExpressionOnTopOfTheKey", "FOR-Ausdruck",
         [](QByteArray& b, const std::map<QString, std::uint32_t>& headers) {
             // ORT has no FOR condition, but the start of its FOR part is still checked. With 0 it
             // lies where the key's text begins.
             writeLe16(b.data() + headers.at(QStringLiteral("ORT")) + cdx::kForStartField, 0);
         }},
    };
    return f;
}

struct CheckCase {
    // Points into the static list of faults(), which is not changed once built and so outlives the
    // test parameters.
    const Fault* fault;
    bool peersFile;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.fault->label << (c.peersFile ? " (peer)" : " (ours)"); }

class TablePeerCheckTest : public TablePeerTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(TablePeerCheckTest, CheckerAcceptsSoundHeadersAndRefusesTheFaultsOtherEnginesRefuse) {
    const Fault& fault = *GetParam().fault;
    const QString source = GetParam().peersFile ? peerDir() + QStringLiteral("/PEER.CDX")
                                                : buildPeerTagsOurselves(QStringLiteral("gebaut"));
    // The damage goes into the bytes in memory and from there into a new file; the fixture is left
    // alone. The offsets come from the undamaged source, where they are sure to be readable.
    QByteArray bytes = readAll(source);
    fault.apply(bytes, headerOffsets(source));
    const QString patched = testing_env::freshDir(QStringLiteral("pruefen")) + QStringLiteral("/PEER.CDX");
    ASSERT_TRUE(writeAll(patched, bytes));
    // Opened for reading only: an open for writing would mend the headers, and the checker would
    // find nothing to refuse.
    auto f = CdxFile::open(patched, true);
    ASSERT_TRUE(f.ok()) << f.message().toStdString();  // still readable: our own older files are like this
    auto summary = checkCdxFile(**f);
    if (!fault.message) {
        EXPECT_TRUE(summary.ok()) << summary.message().toStdString();
        return;
    }
    ASSERT_FALSE(summary.ok());
    // The text is checked as well, so that a refusal for some other reason does not pass for the
    // expected one.
    EXPECT_TRUE(summary.message().contains(QString::fromUtf8(fault.message))) << summary.message().toStdString();
}

// Pairs the three faults with both files, six cases in all. faults() builds its list on the first
// call, so it is ready even while the tests are still being registered.
std::vector<CheckCase> checkCases() {
    std::vector<CheckCase> out;
    for (const Fault& f : faults())
        for (bool peers : {true, false}) out.push_back({&f, peers});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Faults, TablePeerCheckTest, ::testing::ValuesIn(checkCases()), [](const auto& info) {
    return std::string(info.param.fault->label) + (info.param.peersFile ? "InThePeersFile" : "InOurs");
});

// Our files as the engine wrote them before: the directory without its compound and directory
// bits, the tags without the compound bit, 0 where the FOR expression starts.
void makeOld(const QString& cdx) {
    QByteArray b = readAll(cdx);
    for (const auto& [name, offset] : headerOffsets(cdx)) {
        // The directory, known by offset 0, gets a fixed option byte. A tag only loses one bit and
        // keeps the others: 0x60 would become 0x20.
        b[offset + 14] = char(offset == 0 ? 0x60 : b[offset + 14] & ~0x40);
        writeLe16(b.data() + offset + cdx::kForStartField, 0);
    }
    ASSERT_TRUE(writeAll(cdx, b));
}

class TablePeerMendTest : public TablePeerTest, public ::testing::WithParamInterface<OpenCase> {};

// Builds the same index twice and ages one of them. Opened for writing, the old one must come to
// match the fresh one; opened for reading only, it must work as it is and stay unchanged.
TEST_P(TablePeerMendTest, OurOlderIndexFilesAreMendedWhenOpenedForWriting) {
    const QString fresh = buildPeerTagsOurselves(QStringLiteral("neu"));
    const QString old = buildPeerTagsOurselves(QStringLiteral("alt"));
    makeOld(old);
    const QByteArray before = readAll(old);
    {
        auto f = CdxFile::open(old, true);
        ASSERT_TRUE(f.ok());
        // Proves that makeOld did damage the file; otherwise the mend below would pass with
        // nothing to do.
        EXPECT_FALSE(checkCdxFile(**f).ok());
    }
    {
        OpenOptions o;
        o.shared = GetParam().shared;
        o.readOnly = GetParam().readOnly;
        auto opened = Table::open(old.left(old.size() - 3) + QStringLiteral("DBF"), o);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        // The old index has to be usable in all three modes, also where it cannot be mended. The
        // seek runs over a name with ß, so the key bytes beyond plain letters are covered.
        ASSERT_TRUE((*opened)->setOrder("ORT").ok());
        EXPECT_TRUE(*(*opened)->seek(Value(QStringLiteral("Weißenburg"))));
    }
    // Read after the block has closed the table, so that the mended headers are on disk.
    const QByteArray after = readAll(old);
    if (GetParam().readOnly) {
        EXPECT_EQ(after, before);
        return;
    }
    expectFileConsistent(old);
    // Mended to exactly what a file built now carries.
    const QByteArray now = readAll(fresh);
    // Each file is read with its own offsets, looked up again after the mend, because the two need
    // not lay out their tags alike.
    const auto oldHeaders = headerOffsets(old), freshHeaders = headerOffsets(fresh);
    for (const auto& [name, offset] : freshHeaders)
        for (const HeaderField& f : kFixedFields) {
            SCOPED_TRACE(name.toStdString() + ": " + f.what);
            EXPECT_EQ(fieldBytes(after, oldHeaders.at(name), f).toHex().toStdString(),
                      fieldBytes(now, offset, f).toHex().toStdString());
        }
}

INSTANTIATE_TEST_SUITE_P(Opens, TablePeerMendTest,
                         ::testing::Values(OpenCase{"SharedReadOnly", true, true}, OpenCase{"Shared", true, false},
                                           OpenCase{"Exclusive", false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace platform::xbase
