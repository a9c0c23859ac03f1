// The DBF header and record codec, and the memo files, on bytes.
#include "platform/testing/test_env.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/dbf_record.h"
#include "platform/xbase/dbt_file.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/fpt_file.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <cstring>
#include <random>

namespace platform::xbase {
namespace {

Structure sampleStructure() {
    return {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}};
}

TEST(DbfHeader, RoundTripKeepsStructureAndCounters) {
    Result<Structure> s = normalizeStructure(sampleStructure());
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    DbfHeader h = headerForStructure(*s);
    h.recordCount = 1234567;
    h.lastUpdate = QDate(2026, 12, 15);
    const QByteArray bytes = serializeDbfHeader(h);
    ASSERT_EQ(bytes.size(), 32 + 5 * 32 + 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xF5);
    EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x03);
    Result<DbfHeader> back = parseDbfHeader(bytes.constData(), static_cast<size_t>(bytes.size()));
    ASSERT_TRUE(back.ok()) << back.message().toStdString();
    EXPECT_EQ(back->structure(), *s);
    EXPECT_EQ(back->recordCount, 1234567u);
    EXPECT_EQ(back->lastUpdate, QDate(2026, 12, 15));
    EXPECT_EQ(back->recordLength, 1 + 20 + 10 + 8 + 1 + 10);
    EXPECT_EQ(back->memoKind(), MemoKind::Fpt);
    EXPECT_EQ(back->fields[2].offset, 31);
}

TEST(DbfHeader, NoMemoGivesVersion3) {
    Result<Structure> s = normalizeStructure({{"a", 'c', 5, 0}});
    ASSERT_TRUE(s.ok());
    EXPECT_EQ((*s)[0].name, "A");
    EXPECT_EQ(headerForStructure(*s).version, 0x03);
}

// Every damage gives a German text, never a crash.
TEST(DbfHeader, DamagedHeadersAreRefused) {
    Result<Structure> s = normalizeStructure(sampleStructure());
    ASSERT_TRUE(s.ok());
    const QByteArray good = serializeDbfHeader(headerForStructure(*s));
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    const std::vector<Case> cases = {
        {"truncated", [](QByteArray& b) { b.truncate(20); }},
        {"version", [](QByteArray& b) { b[0] = 0x42; }},
        {"header length too small",
         [](QByteArray& b) {
             b[8] = 10;
             b[9] = 0;
         }},
        {"header longer than data", [](QByteArray& b) { b[9] = 0x7F; }},
        {"record length",
         [](QByteArray& b) {
             b[10] = 3;
             b[11] = 0;
         }},
        {"no terminator", [](QByteArray& b) { b[b.size() - 1] = 'X'; }},
        {"zero length field", [](QByteArray& b) { b[32 + 16] = 0; }},
        {"unknown type", [](QByteArray& b) { b[32 + 11] = 'Z'; }},
        {"empty name", [](QByteArray& b) { std::memset(b.data() + 32, 0, 11); }},
    };
    for (const Case& c : cases) {
        QByteArray b = good;
        c.damage(b);
        Result<DbfHeader> h = parseDbfHeader(b.constData(), static_cast<size_t>(b.size()));
        EXPECT_FALSE(h.ok()) << c.what;
        EXPECT_FALSE(h.message().isEmpty()) << c.what;
    }
}

struct CodecCase {
    FieldDef def;
    Value value;
    const char* stored;
    Value readBack;
};

TEST(DbfRecord, FieldsEncodeAndDecode) {
    const std::vector<CodecCase> cases = {
        {{"N", 'N', 10, 2}, Value::number(-12.5, 1), "    -12.50", Value::number(-12.5, 2)},
        {{"N", 'N', 5, 0}, Value(42), "   42", Value(42)},
        {{"N", 'N', 6, 2}, Value::number(2.675, 3), "  2.68", Value::number(2.68, 2)},
        {{"N", 'N', 5, 0}, Value(), "     ", Value::number(0, 0)},
        {{"F", 'F', 8, 3}, Value::number(-0.125, 3), "  -0.125", Value::number(-0.125, 3)},
        {{"C", 'C', 8, 0},
         Value(QStringLiteral("Grüße")),
         "Gr\xFC\xDF"
         "e   ",
         Value(QStringLiteral("Grüße   "))},
        {{"C", 'C', 3, 0}, Value(QStringLiteral("abcdef")), "abc", Value(QStringLiteral("abc"))},
        {{"C", 'C', 5, 0}, Value(QStringLiteral("Straße")), "Stra\xDF", Value(QStringLiteral("Straß"))},
        {{"C", 'C', 5, 0}, Value(QString::fromUtf16(u"a\u0416€")), "a?\x80  ", Value(QStringLiteral("a?€  "))},
        {{"D", 'D', 8, 0}, Value(QDate(2020, 1, 31)), "20200131", Value(QDate(2020, 1, 31))},
        {{"D", 'D', 8, 0}, Value::emptyDate(), "        ", Value::emptyDate()},
        {{"L", 'L', 1, 0}, Value(true), "T", Value(true)},
        {{"L", 'L', 1, 0}, Value(false), "F", Value(false)},
    };
    for (const CodecCase& c : cases) {
        DbfField f{c.def, 1};
        QByteArray record(1 + c.def.length, 'x');
        ASSERT_TRUE(encodeField(f, c.value, record.data()).ok()) << c.stored;
        EXPECT_EQ(record.mid(1), QByteArray(c.stored)) << c.stored;
        const Value back = decodeField(f, record.constData());
        EXPECT_EQ(back, c.readBack) << c.stored;
        if (c.def.type == 'N' || c.def.type == 'F') {
            EXPECT_EQ(back.decimals(), c.def.decimals);
        }
    }
}

TEST(DbfRecord, RefusesOverflowAndWrongTypesWithoutChange) {
    DbfField n{{"N", 'N', 5, 2}, 1};
    QByteArray record(" 1.00", 5);
    record.prepend(' ');
    EXPECT_FALSE(encodeField(n, Value(1234.5), record.data()).ok());
    EXPECT_FALSE(encodeField(n, Value(QStringLiteral("1")), record.data()).ok());
    EXPECT_EQ(record.mid(1), QByteArray(" 1.00"));
    DbfField d{{"D", 'D', 8, 0}, 1};
    QByteArray r2(9, ' ');
    EXPECT_FALSE(encodeField(d, Value(true), r2.data()).ok());
}

TEST(FieldFit, TellsWhatAFieldCannotHoldWholeNamingItsWidth) {
    struct Case {
        FieldDef field;
        Value value;
        const char* refusal;  // a part of the text; null: fits
    };
    const Case cases[] = {
        {{"CODE_NR", 'C', 10, 0}, Value(QStringLiteral("0511012345")), nullptr},
        {{"CODE_NR", 'C', 10, 0}, Value(QStringLiteral("0511012345   ")), nullptr},
        {{"CODE_NR", 'C', 10, 0}, Value(QStringLiteral("05110123456")), "Feld CODE_NR (Länge 10)"},
        {{"CODE_NR", 'C', 10, 0}, Value(QStringLiteral("0511012345  6")), "Länge 10"},
        {{"CODE_NR", 'C', 10, 0}, Value(), nullptr},
        {{"CODE_NR", 'C', 10, 0}, Value(5), "Datentyp N"},
        {{"WERT", 'N', 3, 0}, Value(999), nullptr},
        {{"WERT", 'N', 3, 0}, Value(1000), "Feld WERT (Länge 3, 0 Dezimalstellen)"},
        {{"WERT", 'N', 3, 0}, Value::number(std::nan(""), 0), "Feld WERT"},
        {{"FLAECHE", 'N', 12, 3}, Value::number(1e12, 3), "Länge 12, 3 Dezimalstellen"},
        {{"FLAECHE", 'N', 12, 3}, Value::number(-12345.678, 3), nullptr},
        {{"NOTIZ", 'M', 10, 0}, Value(QString(5000, QLatin1Char('x'))), nullptr},
        {{"AKTIV", 'L', 1, 0}, Value(QStringLiteral("T")), "Datentyp C"},
        // Every character must have its byte in Windows-1252, or the table would store "?".
        {{"P_NAME", 'C', 40, 0}, Value(QStringLiteral("Größe € „Süd“ – ß")), nullptr},
        {{"P_NAME", 'C', 40, 0},
         Value(QString::fromUtf16(u"Łódź Süd")),
         "Zeichen \"Ł\" kann im Feld P_NAME (Länge 40)"},
        {{"CODE_NR", 'C', 10, 0}, Value(QString::fromUtf16(u"05č")), "\"č\""},
        {{"CODE_NR", 'C', 10, 0}, Value(QString::fromUtf16(u"05Ж")), "\"Ж\""},
        {{"NOTIZ", 'M', 10, 0}, Value(QString::fromUtf16(u"hin → her")), "Zeichen \"→\" kann im Memofeld NOTIZ"},
        {{"NOTIZ", 'M', 10, 0}, Value(QString::fromUtf16(u"a\U0001F600")), "\"\U0001F600\""},
    };
    for (const Case& c : cases) {
        const Status st = valueFits(c.field, c.value);
        if (!c.refusal) {
            EXPECT_TRUE(st.ok()) << st.message().toStdString();
        } else {
            EXPECT_FALSE(st.ok()) << c.refusal;
            EXPECT_TRUE(st.message().contains(QString::fromUtf8(c.refusal))) << st.message().toStdString();
        }
    }
    const FieldDef code{"CODE_NR", 'C', 10, 0};
    EXPECT_TRUE(windows1252Holds(code, QStringLiteral("Größe €")).ok());
    const Status foreign = windows1252Holds(code, QString::fromUtf16(u"05Ж"));
    EXPECT_FALSE(foreign.ok());
    EXPECT_TRUE(foreign.message().contains(QStringLiteral("CODE_NR"))) << foreign.message().toStdString();
    // An edit bound to a field takes what the field holds.
    EXPECT_EQ(editLength({"SYMB", 'C', 32, 0}), 32);
    EXPECT_EQ(editLength({"BETRAG", 'N', 10, 2}), 10);
    EXPECT_EQ(editLength({"SEIT", 'D', 8, 0}), 10);
    EXPECT_EQ(editLength({"NOTIZ", 'M', 10, 0}), 0);
}

TEST(DbfRecord, LogicalAndNumberReadersAreLenient) {
    DbfField l{{"L", 'L', 1, 0}, 1};
    for (const char* c : {"Y", "y", "t"}) EXPECT_TRUE(decodeField(l, (QByteArray(" ") + c).constData()).logicalValue());
    for (const char* c : {"?", " ", "N"})
        EXPECT_FALSE(decodeField(l, (QByteArray(" ") + c).constData()).logicalValue());
    DbfField n{{"N", 'N', 6, 1}, 1};
    EXPECT_EQ(decodeField(n, "  -3.5 ").numberValue(), -3.5);
}

TEST(DbfRecord, NumberTextsReadAlikeInPlaceOrByTheGeneralParse) {
    DbfField n{{"N", 'N', 10, 2}, 1};
    auto read = [&](const char* text) { return decodeField(n, (QByteArray(" ") + text).constData()); };
    const std::vector<std::pair<const char*, double>> cases = {
        {"   1234.56", 1234.56}, {"     -0.50", -0.5}, {"        .5", 0.5}, {"5.        ", 5}, {"0000000042", 42},
        {"   1e3    ", 1000},    {"        +3", 3},    {"     -    ", 0},   {"   .      ", 0},
    };
    for (const auto& [text, expected] : cases) {
        const Value v = read(text);
        EXPECT_EQ(v.numberValue(), expected) << text;
        EXPECT_EQ(v.decimals(), 2) << text;
    }
    // Every text a number field holds reads to the double the general parse gives, bit for bit.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const double x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000000000u) - 1000000000) / 100.0;
        const QByteArray text = QByteArray::number(x, 'f', 2).rightJustified(10, ' ').right(10);
        bool ok = false;
        const double general = text.trimmed().toDouble(&ok);
        ASSERT_TRUE(ok) << text.constData();
        const double got = read(text.constData()).numberValue();
        ASSERT_EQ(std::memcmp(&got, &general, sizeof got), 0) << text.constData();
    }
}

TEST(DbfRecord, MemoBlockNumbers) {
    DbfField m10{{"M", 'M', 10, 0}, 1};
    DbfField m4{{"M", 'M', 4, 0}, 1};
    for (std::uint32_t block : {0u, 1u, 8u, 4000000000u}) {
        QByteArray r(11, 'x');
        encodeMemoBlock(m10, block, r.data());
        EXPECT_EQ(decodeMemoBlock(m10, r.constData()), block);
        QByteArray r4(5, 'x');
        encodeMemoBlock(m4, block, r4.data());
        EXPECT_EQ(decodeMemoBlock(m4, r4.constData()), block);
    }
    QByteArray r(11, ' ');
    encodeMemoBlock(m10, 7, r.data());
    EXPECT_EQ(r.mid(1), QByteArray("         7"));
    EXPECT_EQ(decodeMemoBlock(m10, " garbage!!!"), 0u);
}

QString scratch(const QString& name) { return testing_env::scratchDir() + QLatin1Char('/') + name; }

TEST(FptFile, TextAndBinaryRoundTripAndReuse) {
    const QString path = scratch("memo.fpt");
    ASSERT_TRUE(createFptFile(path).ok());
    Result<std::unique_ptr<MemoFile>> memo = openFptFile(path, false);
    ASSERT_TRUE(memo.ok()) << memo.message().toStdString();
    MemoFile& m = **memo;
    const QByteArray text = toWindows1252(QStringLiteral("Grüße\r\nzweite Zeile"));
    Result<std::uint32_t> a = m.write(0, text, false);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(*a, 8u);  // 512 / 64: the first block after the header
    QByteArray binary(200, '\0');
    for (int i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i);
    Result<std::uint32_t> b = m.write(0, binary, true);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(*b, 9u);
    EXPECT_EQ(*m.read(*a), text);
    EXPECT_EQ(*m.read(*b), binary);
    // Shorter contents stay in place; longer ones move to the end.
    Result<std::uint32_t> same = m.write(*a, QByteArray("kurz"), false);
    EXPECT_EQ(*same, *a);
    EXPECT_EQ(*m.read(*a), QByteArray("kurz"));
    Result<std::uint32_t> moved = m.write(*a, QByteArray(300, 'x'), false);
    EXPECT_GT(*moved, *b);
    EXPECT_EQ(*m.read(*moved), QByteArray(300, 'x'));
    EXPECT_EQ(*m.read(*b), binary);
    EXPECT_EQ(*m.read(0), QByteArray());
}

TEST(FptFile, DamagedBlocksGiveErrors) {
    const QString path = scratch("bad.fpt");
    ASSERT_TRUE(createFptFile(path).ok());
    std::uint32_t block;
    {
        Result<std::unique_ptr<MemoFile>> memo = openFptFile(path, false);
        ASSERT_TRUE(memo.ok());
        block = *(*memo)->write(0, QByteArray(1000, 'a'), false);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(f.size() - 600);
    f.close();
    Result<std::unique_ptr<MemoFile>> memo = openFptFile(path, true);
    ASSERT_TRUE(memo.ok());
    Result<QByteArray> r = (*memo)->read(block);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.message().contains(QStringLiteral("abgeschnitten"))) << r.message().toStdString();
    EXPECT_FALSE((*memo)->read(100000).ok());
    EXPECT_FALSE((*memo)->read(1).ok());  // inside the header
}

TEST(FptFile, ImageReaderChecksBounds) {
    QByteArray image(512 + 64, '\0');
    image[7] = 64;
    image[512 + 3] = 1;
    image[512 + 7] = 5;
    std::memcpy(image.data() + 520, "hallo", 5);
    EXPECT_EQ(*readFptBlockFromImage(image.constData(), static_cast<size_t>(image.size()), 8), QByteArray("hallo"));
    image[512 + 4] = 0x7F;  // a length far beyond the file
    EXPECT_FALSE(readFptBlockFromImage(image.constData(), static_cast<size_t>(image.size()), 8).ok());
    image[7] = 0;
    EXPECT_FALSE(readFptBlockFromImage(image.constData(), static_cast<size_t>(image.size()), 8).ok());
}

TEST(DbtFile, ReadsTextEndedByEofMarks) {
    const QString path = scratch("memo.dbt");
    ASSERT_TRUE(createDbtFile(path).ok());
    Result<std::unique_ptr<MemoFile>> memo = openDbtFile(path, false);
    ASSERT_TRUE(memo.ok());
    const QByteArray longText(700, 'z');
    Result<std::uint32_t> a = (*memo)->write(0, QByteArray("erste"), false);
    Result<std::uint32_t> b = (*memo)->write(0, longText, false);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, 1u);
    EXPECT_EQ(*b, 2u);
    EXPECT_EQ(*(*memo)->read(*a), QByteArray("erste"));
    EXPECT_EQ(*(*memo)->read(*b), longText);
    EXPECT_FALSE((*memo)->read(99).ok());
}

}  // namespace
}  // namespace platform::xbase
