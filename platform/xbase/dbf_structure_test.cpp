// The structure of a table: what it is normalised to, what it refuses (with the field named),
// and how a field is found by name.
#include "platform/xbase/dbf_structure.h"

#include <gtest/gtest.h>

namespace platform::xbase {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(DbfStructure, NormalisesNamesTypesAndTheFixedWidths) {
    const Structure in = {
        {u(" name "), 'c', 20, 3},                            // decimals of a text are dropped
        {u("Betrag"), 'n', 10, 2}, {u("wert"), 'F', 20, 18},  // the most decimals a width allows
        {u("ganz"), 'N', 1, 0},    {u("seit"), 'd', 0, 4},   {u("ok"), 'l', 7, 1},
        {u("notiz"), 'M', 4, 0},   {u("A_1"), 'C', 254, 0},
    };
    const Structure expected = {
        {u("NAME"), 'C', 20, 0}, {u("BETRAG"), 'N', 10, 2}, {u("WERT"), 'F', 20, 18}, {u("GANZ"), 'N', 1, 0},
        {u("SEIT"), 'D', 8, 0},  {u("OK"), 'L', 1, 0},      {u("NOTIZ"), 'M', 10, 0}, {u("A_1"), 'C', 254, 0},
    };
    const Result<Structure> out = normalizeStructure(in);
    ASSERT_TRUE(out.ok()) << out.message().toStdString();
    EXPECT_EQ(*out, expected);
}

TEST(DbfStructure, RefusesWhatADbfCannotHoldNamingTheField) {
    struct Case {
        const char* what;
        Structure fields;
        const char* message;
    };
    const QString tenChars = u("ABCDEFGHIJ");
    const Case cases[] = {
        {"no fields", {}, "Die Tabellenstruktur enthält keine Felder."},
        {"digit first", {{u("1ABC"), 'C', 5, 0}}, "Ungültiges Feld \"1ABC\": unzulässiger Feldname"},
        {"underscore first", {{u("_ABC"), 'C', 5, 0}}, "Ungültiges Feld \"_ABC\": unzulässiger Feldname"},
        {"eleven characters",
         {{u("ABCDEFGHIJK"), 'C', 5, 0}},
         "Ungültiges Feld \"ABCDEFGHIJK\": unzulässiger Feldname"},
        {"blank inside", {{u("A B"), 'C', 5, 0}}, "Ungültiges Feld \"A B\": unzulässiger Feldname"},
        {"umlaut", {{u("GRÖSSE"), 'C', 5, 0}}, "Ungültiges Feld \"GRÖSSE\": unzulässiger Feldname"},
        // Upper-cased first, these would pass as other names (MASS, FLIESE): a name is never changed.
        {"sharp s", {{u("maß"), 'C', 5, 0}}, "Ungültiges Feld \"maß\": unzulässiger Feldname"},
        {"dotless i", {{u("fl\u0131ese"), 'C', 5, 0}}, "Ungültiges Feld \"fl\u0131ese\": unzulässiger Feldname"},
        {"long s", {{u("\u017fumme"), 'C', 5, 0}}, "Ungültiges Feld \"\u017fumme\": unzulässiger Feldname"},
        {"empty name", {{u("  "), 'C', 5, 0}}, "Ungültiges Feld \"  \": unzulässiger Feldname"},
        {"text of 0", {{u("A"), 'C', 0, 0}}, "Ungültiges Feld \"A\": Länge 1 bis 254 erwartet"},
        {"text of 255", {{u("A"), 'C', 255, 0}}, "Ungültiges Feld \"A\": Länge 1 bis 254 erwartet"},
        {"number of 0", {{u("N"), 'N', 0, 0}}, "Ungültiges Feld \"N\": Länge 1 bis 20 erwartet"},
        {"number of 21", {{u("N"), 'F', 21, 0}}, "Ungültiges Feld \"N\": Länge 1 bis 20 erwartet"},
        {"decimals leave no room",
         {{u("N"), 'N', 5, 4}},
         "Ungültiges Feld \"N\": Dezimalstellen passen nicht zur Länge"},
        {"decimals as wide", {{u("N"), 'N', 5, 5}}, "Ungültiges Feld \"N\": Dezimalstellen passen nicht zur Länge"},
        {"negative decimals", {{u("N"), 'N', 5, -1}}, "Ungültiges Feld \"N\": Dezimalstellen passen nicht zur Länge"},
        {"unknown type", {{u("A"), 'X', 5, 0}}, "Ungültiges Feld \"A\": unbekannter Feldtyp"},
        {"twice, in other case",
         {{u("Name"), 'C', 5, 0}, {u("name "), 'N', 5, 0}},
         "Ungültiges Feld \"name \": Feldname doppelt"},
    };
    for (const Case& c : cases) {
        const Result<Structure> out = normalizeStructure(c.fields);
        ASSERT_FALSE(out.ok()) << c.what;
        EXPECT_EQ(out.message(), u(c.message)) << c.what;
    }
    EXPECT_TRUE(normalizeStructure({{tenChars, 'C', 5, 0}}).ok());
}

TEST(DbfStructure, RefusesARecordOrAFieldCountBeyondTheFormat) {
    const auto wide = [](int fields, int length) {
        Structure s;
        for (int i = 0; i < fields; ++i) s.push_back({QStringLiteral("F%1").arg(i), 'C', length, 0});
        return s;
    };
    struct Case {
        int fields;
        int length;
        bool ok;
    };
    const Case cases[] = {
        {255, 1, true}, {256, 1, false}, {255, 254, true},  // the widest record the fields allow
    };
    for (const Case& c : cases) {
        const Result<Structure> out = normalizeStructure(wide(c.fields, c.length));
        EXPECT_EQ(out.ok(), c.ok) << c.fields << " x " << c.length;
        if (!c.ok) {
            EXPECT_EQ(out.message(), u("Die Tabellenstruktur ist zu groß.")) << c.fields;
        }
    }
}

TEST(DbfStructure, FindsAFieldByItsWholeNameInAnyCase) {
    const Structure fields = {{u("CODE"), 'C', 5, 0}, {u("CODE_NR"), 'C', 10, 0}, {u("TYPUS"), 'C', 40, 0}};
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"CODE", 0}, {"code_nr", 1}, {" Typus ", 2}, {"COD", -1}, {"CODE_N", -1}, {"TYPUSX", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(findField(fields, u(c.name)), c.index) << c.name;
    EXPECT_EQ(findField({}, u("CODE")), -1);
}

}  // namespace
}  // namespace platform::xbase
