// An INI file as lines: bytes read and written back unchanged, the encoding and line end a
// file is found in, and how sections and keys are found in it.
#include "platform/ini/ini_document.h"

#include <gtest/gtest.h>

namespace platform::ini::internal {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Every byte but the two line-end bytes, in order: not valid UTF-8, so read as Windows-1252.
QByteArray everyByte() {
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n') bytes += char(b);
    }
    return bytes;
}

TEST(IniDocument, WritesBackExactlyTheBytesItRead) {
    struct Case {
        const char* what;
        QByteArray bytes;
        Encoding encoding;
        QByteArray lineEnd;  // the one new lines get
        int lines;
    };
    const Case cases[] = {
        {"empty", "", Encoding::Windows1252, "\r\n", 0},
        {"CR LF", "[A]\r\nk=v\r\n", Encoding::Windows1252, "\r\n", 2},
        {"LF, last line without end", "[A]\nk=v", Encoding::Windows1252, "\n", 2},
        {"CR alone", "[A]\rk=v\r", Encoding::Windows1252, "\r", 2},
        {"mixed ends: the first one counts", "a\nb\r\nc\rd", Encoding::Windows1252, "\n", 4},
        {"LF CR is two ends", "a\n\rb", Encoding::Windows1252, "\n", 3},
        {"blank lines", "\r\n\r\n", Encoding::Windows1252, "\r\n", 2},
        {"Windows-1252 umlauts and euro",
         "[Gr\xF6\xDF"
         "e]\r\nk=\x80\x81\xE4\r\n",
         Encoding::Windows1252, "\r\n", 2},
        {"every byte", everyByte() + "\r\n" + everyByte(), Encoding::Windows1252, "\r\n", 2},
        {"UTF-8", "[S]\nk=\xC3\xA4\xE2\x82\xAC\n", Encoding::Utf8, "\n", 2},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[S]\r\nk=\xC3\xBC\r\n", Encoding::Utf8WithBom, "\r\n", 2},
        {"byte-order mark, ASCII only", "\xEF\xBB\xBFk=1", Encoding::Utf8WithBom, "\r\n", 1},
        {"UTF-8 sequence beside a lone high byte", "k=\xC3\xA4\xFC\n", Encoding::Windows1252, "\n", 1},
    };
    for (const Case& c : cases) {
        const Document doc = Document::parse(c.bytes);
        EXPECT_EQ(doc.serialize(), c.bytes) << c.what;
        EXPECT_EQ(doc.encoding(), c.encoding) << c.what;
        EXPECT_EQ(doc.defaultLineEnd(), c.lineEnd) << c.what;
        EXPECT_EQ(doc.lines().size(), c.lines) << c.what;
    }
}

TEST(IniDocument, LinesHoldTheirTextAndTheirOwnEnd) {
    const Document doc = Document::parse(
        "[Gr\xF6\xDF"
        "e]\r\nk=\x80\x81\x9F\n\rletzte");
    ASSERT_EQ(doc.lines().size(), 4);
    EXPECT_EQ(doc.lines()[0].text, u("[Größe]"));
    EXPECT_EQ(doc.lines()[0].end, QByteArray("\r\n"));
    EXPECT_EQ(doc.lines()[1].text, u("k=€\u0081Ÿ"));
    EXPECT_EQ(doc.lines()[1].end, QByteArray("\n"));
    EXPECT_EQ(doc.lines()[2].text, QString());
    EXPECT_EQ(doc.lines()[2].end, QByteArray("\r"));
    EXPECT_EQ(doc.lines()[3].text, u("letzte"));
    EXPECT_EQ(doc.lines()[3].end, QByteArray());

    const Document utf8 = Document::parse("\xEF\xBB\xBFk=\xC3\xA4");
    ASSERT_EQ(utf8.lines().size(), 1);
    EXPECT_EQ(utf8.lines()[0].text, u("k=ä"));  // the mark is no part of the first line
}

TEST(IniDocument, EditedLinesAreWrittenInTheFilesEncoding) {
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"k=1\r\n", "k=\x80\xE4\xDF\x9F\r\n"},
        {"k=\xC3\xA4\n", "k=\xE2\x82\xAC\xC3\xA4\xC3\x9F\xC5\xB8\n"},
        {"\xEF\xBB\xBFk=1\n", "\xEF\xBB\xBFk=\xE2\x82\xAC\xC3\xA4\xC3\x9F\xC5\xB8\n"},
    };
    for (const Case& c : cases) {
        Document doc = Document::parse(c.before);
        ASSERT_EQ(doc.lines().size(), 1);
        doc.lines()[0].text = u("k=€äßŸ");
        EXPECT_EQ(doc.serialize(), c.after) << c.before.constData();
    }
}

TEST(IniDocument, Windows1252CodecKeepsEveryByte) {
    const QByteArray bytes = everyByte();
    const QString text = decodeWindows1252(bytes);
    ASSERT_EQ(text.size(), bytes.size());
    EXPECT_EQ(encodeWindows1252(text), bytes);
    struct Case {
        char byte;
        char16_t unicode;
    };
    const Case cases[] = {{'\x80', 0x20AC}, {'\x81', 0x0081}, {'\x8A', 0x0160}, {'\x8D', 0x008D},
                          {'\x8F', 0x008F}, {'\x90', 0x0090}, {'\x9D', 0x009D}, {'\x9F', 0x0178},
                          {'\xA0', 0x00A0}, {'\xE4', 0x00E4}, {'\xFF', 0x00FF}, {'A', u'A'}};
    for (const Case& c : cases) {
        EXPECT_EQ(decodeWindows1252(QByteArray(1, c.byte)), QString(QChar(c.unicode))) << int(uchar(c.byte));
        EXPECT_EQ(encodeWindows1252(QString(QChar(c.unicode))), QByteArray(1, c.byte)) << int(uchar(c.byte));
    }
}

TEST(IniDocument, ReadsSectionHeadersAndEntries) {
    struct SectionCase {
        const char* line;
        std::optional<QString> name;
    };
    const SectionCase sections[] = {
        {"[A]", u("A")},         {"  [ Große Liste ]  ; Notiz", u("Große Liste")},
        {"[]", QString()},       {"[A", std::nullopt},
        {"A]", std::nullopt},    {"; [A]", std::nullopt},
        {"k=[A]", std::nullopt},
    };
    for (const SectionCase& c : sections) EXPECT_EQ(Document::sectionName(u(c.line)), c.name) << c.line;

    struct EntryCase {
        const char* line;
        const char* key;  // null: no entry
        const char* value;
    };
    const EntryCase entries[] = {
        {"k=v", "k", "v"},
        {"  Schlüssel  =  \"a b\"  ", "Schlüssel", "\"a b\""},
        {"k=", "k", ""},
        {"a=b=c", "a", "b=c"},
        {"k = 1 ; alt", "k", "1 ; alt"},
        {"=v", nullptr, nullptr},
        {"  = v", nullptr, nullptr},
        {";k=v", nullptr, nullptr},
        {"  ; k=v", nullptr, nullptr},
        {"[k=v]", nullptr, nullptr},
        {"k", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const EntryCase& c : entries) {
        const std::optional<EntryPosition> e = Document::entry(u(c.line));
        if (!c.key) {
            EXPECT_FALSE(e.has_value()) << c.line;
            continue;
        }
        ASSERT_TRUE(e.has_value()) << c.line;
        EXPECT_EQ(e->key, u(c.key)) << c.line;
        EXPECT_EQ(e->value, u(c.value)) << c.line;
        EXPECT_EQ(e->line, -1) << c.line;  // a line alone has no place in a file
    }
}

TEST(IniDocument, SectionsRunToTheNextHeader) {
    const Document doc = Document::parse("; Kopf\n[A]\nx=1\n\n[b]\ny=2\n[A]\nz=3");
    const QList<SectionRange> sections = doc.sections();
    ASSERT_EQ(sections.size(), 3);
    const int expected[][2] = {{1, 4}, {4, 6}, {6, 8}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sections[i].header, expected[i][0]) << i;
        EXPECT_EQ(sections[i].end, expected[i][1]) << i;
    }
    EXPECT_EQ(sections[1].name, u("b"));
    EXPECT_TRUE(Document::parse("k=1\n; nichts\n").sections().isEmpty());
}

TEST(IniDocument, FindsSectionsAndKeysWholeWithoutRegardToCaseFirstMatchFirst) {
    const Document doc = Document::parse(
        "[Pfade]\nDaten=C:\\A\n;Temp=C:\\X\nDatenAlt=C:\\B\ndaten=C:\\C\n\n[pfade]\nTemp=C:\\T\n[Pfade2]\nListe=1\n");
    const std::optional<SectionRange> pfade = doc.findSection(u(" PFADE "));
    ASSERT_TRUE(pfade.has_value());
    EXPECT_EQ(pfade->header, 0);  // the first of the two spellings
    EXPECT_FALSE(doc.findSection(u("Pfad")).has_value());
    EXPECT_FALSE(doc.findSection(u("Pfade1")).has_value());
    const std::optional<SectionRange> second = doc.findSection(u("pfade2"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->header, 8);

    struct KeyCase {
        const char* key;
        int line;  // -1: not in the first [Pfade]
        const char* value;
    };
    const KeyCase keys[] = {
        {"daten", 1, "C:\\A"},                              // first of the two
        {" DATENALT ", 3, "C:\\B"}, {"Date", -1, nullptr},  // a prefix of a key
        {"Temp", -1, nullptr},                              // commented out here, set in the other spelling's section
        {"Liste", -1, nullptr},                             // in another section
    };
    for (const KeyCase& c : keys) {
        const std::optional<EntryPosition> found = doc.findKey(*pfade, u(c.key));
        if (c.line < 0) {
            EXPECT_FALSE(found.has_value()) << c.key;
            continue;
        }
        ASSERT_TRUE(found.has_value()) << c.key;
        EXPECT_EQ(found->line, c.line) << c.key;
        EXPECT_EQ(found->value, u(c.value)) << c.key;
    }
    const std::optional<EntryPosition> liste = doc.findKey(*second, u("LISTE"));
    ASSERT_TRUE(liste.has_value());
    EXPECT_EQ(liste->line, 9);
    EXPECT_EQ(liste->key, u("Liste"));  // as spelt in the file
}

}  // namespace
}  // namespace platform::ini::internal
