/*
 * Checks the text form of a hive in both directions: hand-written exports must load, built trees
 * must survive serialize and parse, and damaged text must be refused with the right line number.
 * Most tests read through parseOk or build a tree with create and setValue, then look keys up in
 * another letter case than they were written in. The last test changes a valid text at random and
 * requires that whatever still loads has a stable serialized form.
 */
#include "platform/registry/hive.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

namespace platform::registry {
namespace {

const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

// A failed parse is recorded, yet an empty hive is returned, so the calling test can go on to its
// own checks without following a null pointer.
std::shared_ptr<Hive> parseOk(const QByteArray& text) {
    auto r = Hive::parse(kRoot, text, QStringLiteral("test.reg"));
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r.ok() ? r.value() : std::make_shared<Hive>(kRoot);
}

TEST(Hive, HandWrittenExportLoads) {
    auto h = parseOk(
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; written by hand\r\n"
        "[HKEY_CURRENT_USER\\Software\\Veldrak]\r\n"
        "@=\"Standard\"\r\n"
        "\"Pfad\"=\"C:\\\\Programme\\\\Korvalin\"\r\n"
        "\"Zitat\"=\"sagte \\\"ja\\\"\"\r\n"
        "\"Zahl\"=dword:0000000a\r\n"
        "\"Bytes\"=hex:01,02,ff\r\n"
        "\"Lang\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "\"Erweitert\"=hex(2):41,00,00,00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Veldrak\\Leer]\r\n");
    // The search uses another letter case than the text; the name check below shows that the
    // spelling of the file is kept.
    const Key* k = h->find(QStringLiteral("software\\VELDRAK"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->name(), QStringLiteral("Veldrak"));
    struct Case {
        const char* name;
        std::uint32_t type;
        QByteArray data;
    };
    // Names differ in case from the text on purpose. The byte arrays state their length because
    // data such as 41 00 00 00 would otherwise end at its first zero byte. "Lang" proves that the
    // two joined lines give four bytes.
    const Case cases[] = {
        {"", kRegSz, textData(QStringLiteral("Standard"))},
        {"pfad", kRegSz, textData(QStringLiteral("C:\\Programme\\Korvalin"))},
        {"Zitat", kRegSz, textData(QStringLiteral("sagte \"ja\""))},
        {"ZAHL", kRegDword, dwordData(10)},
        {"Bytes", kRegBinary, QByteArray("\x01\x02\xff", 3)},
        {"Lang", kRegBinary, QByteArray("\x01\x02\x03\x04", 4)},
        {"Erweitert", kRegExpandSz, QByteArray("A\0\0\0", 4)},
    };
    for (const Case& c : cases) {
        const Value* v = k->value(QString::fromLatin1(c.name));
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->type, c.type) << c.name;
        EXPECT_EQ(v->data, c.data) << c.name;
    }
    // The section has no values, but its line alone creates the key.
    EXPECT_EQ(k->childNames(), QStringList{QStringLiteral("Leer")});
}

TEST(Hive, SerializeRoundTripsEveryType) {
    Hive h(kRoot);
    Key* k = h.create(QStringLiteral("Software\\Ä Ö\\Tief"));
    k->setValue({QString(), kRegSz, textData(QStringLiteral("Vorgabe"))});
    // The backslash and the quote stand in both the name and the text, since both are escaped on
    // writing.
    k->setValue({QStringLiteral("Pfad\\\"x\""), kRegSz, textData(QStringLiteral("C:\\A\\\"B\""))});
    // A line break cannot stand in the quoted form, so this value takes the hex route although it
    // is a text.
    k->setValue({QStringLiteral("Zeilen"), kRegSz, textData(QStringLiteral("a\nb"))});
    // Two bytes, one character and no NUL: the quoted form would come back as four bytes, so this
    // one must be written as hex too.
    k->setValue({QStringLiteral("OhneNul"), kRegSz, QByteArray("A\0", 2)});
    k->setValue({QStringLiteral("Zahl"), kRegDword, dwordData(0xFFFFFFFFu)});
    // Long enough to wrap many times: after the 11 characters of "Lang"=hex: the first line takes
    // 22 bytes, then seven lines take 25 each and the last one the remaining 3.
    k->setValue({QStringLiteral("Lang"), kRegBinary, QByteArray(200, '\x5a')});
    k->setValue({QStringLiteral("Multi"), kRegMultiSz, QByteArray("a\0\0\0\0\0", 6)});
    h.create(QStringLiteral("Leer"));
    const QByteArray text = h.serialize();
    ASSERT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\n"));
    EXPECT_TRUE(text.contains("\"Zahl\"=dword:ffffffff\n"));
    auto back = parseOk(text);
    // Comparing the texts covers the order of keys and the line layout as well; the loop below
    // then checks the values against the original tree, which a fault shared by both texts would
    // not reveal.
    EXPECT_EQ(back->serialize(), text);
    // The umlauts differ in case too, so the comparison must fold more than ASCII letters.
    const Key* k2 = back->find(QStringLiteral("SOFTWARE\\ä ö\\tief"));
    ASSERT_NE(k2, nullptr);
    // Must stop the test on a mismatch, because the loop indexes both lists.
    ASSERT_EQ(k2->values().size(), k->values().size());
    for (size_t i = 0; i < k->values().size(); ++i) {
        EXPECT_EQ(k2->values()[i].name, k->values()[i].name);
        EXPECT_EQ(k2->values()[i].type, k->values()[i].type) << i;
        EXPECT_EQ(k2->values()[i].data, k->values()[i].data) << i;
    }
    EXPECT_NE(back->find(QStringLiteral("leer")), nullptr);
}

TEST(Hive, NamesKeepTheirFirstCase) {
    Hive h(kRoot);
    h.create(QStringLiteral("Software\\Erster"));
    // The first two components match existing keys in spite of their case, so only "x" is new.
    h.create(QStringLiteral("SOFTWARE\\ERSTER\\x"));
    EXPECT_EQ(h.root().childNames(), QStringList{QStringLiteral("Software")});
    Key* k = h.find(QStringLiteral("software\\erster"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->name(), QStringLiteral("Erster"));
    k->setValue({QStringLiteral("Wert"), kRegDword, dwordData(1)});
    k->setValue({QStringLiteral("WERT"), kRegDword, dwordData(2)});
    // One value remains: the second call replaced the data 1 by 2 and left the first spelling of
    // the name.
    ASSERT_EQ(k->values().size(), 1u);
    EXPECT_EQ(k->values()[0].name, QStringLiteral("Wert"));
    EXPECT_EQ(k->values()[0].data, dwordData(2));
}

TEST(Hive, ReadsUtf16WithByteOrderMarkAndOldHeader) {
    const QString text =
        QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"Größe\"=\"groß\"\r\n");
    const QByteArray utf16 = testing_env::utf16WithMark(text);
    auto h = parseOk(utf16);
    const Key* k = h->find(QStringLiteral("a"));
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->value(QStringLiteral("GRÖßE")), nullptr);
    // The older header, bare line feeds and a dword of a single digit are all accepted.
    auto old = parseOk("REGEDIT4\n\n[HKEY_CURRENT_USER\\B]\n\"x\"=dword:1\n");
    ASSERT_NE(old->find(QStringLiteral("B")), nullptr);
    EXPECT_EQ(old->find(QStringLiteral("B"))->value(QStringLiteral("X"))->data, dwordData(1));
}

// Nothing in the text means no line that could fail the header check.
TEST(Hive, EmptyFileIsAnEmptyHive) {
    auto h = parseOk("");
    EXPECT_FALSE(h->root().hasChildren());
}

TEST(Hive, DamagedTextIsRefusedWithTheLine) {
    struct Case {
        const char* text;
        int line;
    };
    // Each text breaks one rule, and the number is the line the message must name, counted from 1.
    // In "dword:123456789" the nine digits exceed 32 bits; in the key path with a doubled
    // backslash a component is empty.
    const Case cases[] = {
        {"Hallo\n", 1},
        {"Windows Registry Editor Version 5.00\n\"x\"=\"y\"\n", 2},
        {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n", 2},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n", 2},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\\\\B]\n", 2},
        {"Windows Registry Editor Version 5.00\n[-HKEY_CURRENT_USER\\A]\n", 2},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:123456789\n", 3},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:zz\n", 3},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:1,xyz\n", 3},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"offen\n", 3},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"a\" b\n", 3},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=-\n", 3},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=quad:1\n", 3},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\nx=\"1\"\n", 3},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\" \"1\"\n", 3},
    };
    for (const Case& c : cases) {
        auto r = Hive::parse(kRoot, QByteArray(c.text), QStringLiteral("/tmp/HKCU.reg"));
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_TRUE(r.message().contains(QStringLiteral("ist beschädigt"))) << r.message().toStdString();
        EXPECT_TRUE(r.message().contains(QStringLiteral("/tmp/HKCU.reg")));
        EXPECT_TRUE(r.message().contains(QStringLiteral("Zeile %1:").arg(c.line)))
            << c.text << " -> " << r.message().toStdString();
    }
}

TEST(Hive, KeyPathsWithEmptyComponentsAreRefused) {
    Hive h(kRoot);
    // Empty components at the front, at the end, in the middle, and on both sides of a lone
    // backslash.
    for (const char* bad : {"\\A", "A\\", "A\\\\B", "\\"}) {
        EXPECT_EQ(h.create(QString::fromLatin1(bad)), nullptr) << bad;
        EXPECT_EQ(h.find(QString::fromLatin1(bad)), nullptr) << bad;
    }
    // An empty path is not a bad one: it means the root itself.
    EXPECT_EQ(h.find(QString()), &h.root());
}

}  // namespace
}  // namespace platform::registry

namespace platform::registry {
namespace {

// Damaged files of every shape: each either loads, and then survives a round trip through
// its own text unchanged, or is refused with the damage message. Nothing crashes.
TEST(Hive, MutatedFilesLoadOrAreRefused) {
    Hive h(QStringLiteral("HKEY_CURRENT_USER"));
    Key* k = h.create(QStringLiteral("Software\\Veldrak"));
    // The text ends in a backslash, so its escaped form puts two of them right before the closing
    // quote.
    k->setValue({QString(), kRegSz, textData(QStringLiteral("Vorgabe \"x\" \\"))});
    k->setValue({QStringLiteral("Zahl"), kRegDword, dwordData(10)});
    // 64 bytes spread over three lines (22, 25 and 17), which gives the edits continuation lines
    // to hit.
    k->setValue({QStringLiteral("Lang"), kRegBinary, QByteArray(64, '\x11')});
    k->setValue({QStringLiteral("Multi"), kRegMultiSz, QByteArray("a\0\0\0", 4)});
    const QByteArray base = h.serialize();
    // A fixed seed makes each run produce the same files, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low eight bits of such a generator repeat after few steps, so they are dropped; the
        // 24 left always fit a positive int.
        return (seed >> 8) & 0xFFFFFF;
    };
    // Mostly characters with a meaning in the format, plus bytes that can make the text invalid
    // UTF-8 and so lead decode to its Latin-1 branch.
    const char alphabet[] = "[]\"\\=@:,;\n\r -hexdword(0)1aF\xC3\xA4\xFF";
    int loaded = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray text = base;
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            // The size cannot reach zero here: four edits remove at most 32 bytes, and the header
            // alone is longer.
            const int pos = int(next() % std::uint32_t(text.size()));
            switch (next() % 3) {
            // The array size includes the closing NUL of the literal, which the subtraction keeps
            // out of the choice.
            case 0: text[pos] = alphabet[next() % (sizeof alphabet - 1)]; break;
            // A removal that reaches past the end is cut short by QByteArray.
            case 1: text.remove(pos, 1 + int(next() % 8)); break;
            default: text.insert(pos, alphabet[next() % (sizeof alphabet - 1)]); break;
            }
        }
        auto r = Hive::parse(QStringLiteral("HKEY_CURRENT_USER"), text, QStringLiteral("x.reg"));
        if (!r.ok()) {
            ++refused;
            ASSERT_TRUE(r.message().contains(QStringLiteral("ist beschädigt"))) << r.message().toStdString();
            continue;
        }
        ++loaded;
        const QByteArray again = r.value()->serialize();
        auto back = Hive::parse(QStringLiteral("HKEY_CURRENT_USER"), again, QStringLiteral("x.reg"));
        ASSERT_TRUE(back.ok()) << again.toStdString();
        // The comparison is with the first serialized text, not the mutated one, whose comments,
        // blank lines and spacing are not kept.
        ASSERT_EQ(back.value()->serialize(), again);
    }
    // If either count stayed at zero, one of the two branches above would never have been tested.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace platform::registry
