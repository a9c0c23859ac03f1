/*
 * Checks the export's rules by calling them directly, with neither a drawing nor a database. Most
 * tests walk a table of inputs and expected results, and the message after << tells which row
 * failed. The statement tests look at both forms of a statement: the text with its bound values,
 * and the readable form that shownStatement() makes of them.
 */
#include "topobase/tb_export_rules.h"
#include "topobase/tb_export_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace marovelion {
namespace {

using platform::com::Variant;
using platform::com::VariantList;

// The rows cover both diagonals, both axes, a reversed segment and lists that are too short. In
// {2, 2, 2, -3, 9, 9} the first segment runs straight down, which counts as 90 like straight up,
// and the third point plays no part.
TEST(TopobaseRules, GetWinkelGivesTheFirstSegmentsDirection) {
    struct Case {
        QList<double> c;
        double degrees;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, 45},   {{0, 0, 1, -1}, 135},      {{0, 0, 0, 5}, 90}, {{0, 0, 5, 0}, 0},
        {{0, 0, -1, -1}, 45}, {{2, 2, 2, -3, 9, 9}, 90}, {{1, 1}, 0},        {{}, 0},
    };
    // The tolerance is needed because the result passes through the arc tangent and pi. The
    // message shows the number of coordinates, not the row's position.
    for (const Case& c : cases) EXPECT_NEAR(GetWinkel(c.c), c.degrees, 1e-9) << c.c.size();
}

// The x axis gives 100 and the y axis 0. For 180 the value is -100 and not 300, which pins down
// that negative results are kept.
TEST(TopobaseRules, OrientationsInGonTurnClockwiseFromNorth) {
    EXPECT_DOUBLE_EQ(gonFromDegrees(0), 100);
    EXPECT_DOUBLE_EQ(gonFromDegrees(90), 0);
    EXPECT_DOUBLE_EQ(gonFromDegrees(180), -100);
    EXPECT_DOUBLE_EQ(gonFromDegrees(45), 50);
}

// Fixes the element type, so that text, whole numbers and reals can stand together in one braced
// list of a table row.
VariantList values(std::initializer_list<Variant> v) { return VariantList(v); }

// The columns nt, tb and leg are the three records of an entity, each beginning with the
// application name; `none` stands for a record the entity does not have.
TEST(TopobaseRules, TheDesignationKeyFollowsTheFirstRuleThatApplies) {
    const VariantList none;
    struct Case {
        const char* name;
        VariantList nt, tb, leg;
        QString cls, kind, key;
    };
    // The rows settle which record wins: LEG before NT, and NT before TB, except on texts, roofs
    // and houses, where NT is passed over. The mixed-case KV_2ddach_a shows that the class name is
    // compared in upper case, and "korvalin_tb" that the record's own name is recognised in any
    // case. The angles 1 and 0.0 both end as a single digit, without decimals.
    const Case cases[] = {
        {"NT key", values({"Korvalin_NT", "12345"}), none, none, "KV_FLAECHE", "ACDBPOLYLINE", "12345"},
        {"NT numeric key", values({"Korvalin_NT", qint64(30040)}), none, none, "KV_X", "ACDBBLOCKREFERENCE", "30040"},
        {"NT ignored for texts", values({"Korvalin_NT", "BEM"}), none, none, "KV_X", "ACDBTEXT", ""},
        {"NT ignored on roofs, TB taken", values({"Korvalin_NT", "1"}), values({"Korvalin_TB", "x"}), none, "KV_2DDACH",
         "ACDBPOLYLINE", "KV_DS_ROT"},
        {"roof with angle", none, values({"Korvalin_TB", "x", qint64(1)}), none, "KV_2ddach_a", "ACDBPOLYLINE",
         "KV_DS_1"},
        {"roof with real angle", none, values({"Korvalin_TB", "x", 0.0}), none, "KV_2DDACH", "ACDBPOLYLINE", "KV_DS_0"},
        {"house", none, values({"Korvalin_TB", "x"}), none, "KV_2DHAUS", "ACDBPOLYLINE", "KV_HAUS"},
        {"TB naming itself", none, values({"Korvalin_TB", "korvalin_tb"}), none, "KV_A", "ACDBPOLYLINE", "KV_TB"},
        {"TB name alone", none, values({"Korvalin_TB"}), none, "KV_A", "ACDBPOLYLINE", "KV_TB"},
        {"TB key", none, values({"Korvalin_TB", "LEG_1"}), none, "KV_A", "ACDBTEXT", "LEG_1"},
        {"LEG wins over NT", values({"Korvalin_NT", "1"}), none, values({"Korvalin_LEG", "L7"}), "KV_A", "ACDBPOLYLINE",
         "L7"},
        {"LEG naming itself", none, none, values({"Korvalin_LEG", "Korvalin_LEG"}), "KV_A", "ACDBPOLYLINE", "KV_LEG"},
        {"symbol frame takes LEG only", values({"Korvalin_NT", "1"}), values({"Korvalin_TB", "2"}), none,
         "KV_LEG_SYMBOLRAHMEN", "ACDBPOLYLINE", ""},
        {"NT of one value", values({"Korvalin_NT"}), none, none, "KV_A", "ACDBPOLYLINE", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(designationKey(c.nt, c.tb, c.leg, c.cls, c.kind), c.key) << c.name;
}

// Besides the class, the key left in the argument is checked, since textClassOf() rewrites it:
// "bem" must come back as BEM, and both the empty key and "12345" as NUR_TEXT.
TEST(TopobaseRules, TextsGoToTheClassOfTheirKey) {
    struct Case {
        QString key, cls, normalised;
    };
    const Case cases[] = {
        {"leg_1", "KV_leg_ueber_T", "LEG_1"},
        {"LEG_2", "KV_leg_text_T", "LEG_2"},
        {"bem", "KV_bem_text_T", "BEM"},
        {"NS", "KV_nutz_text_T", "NS"},
        {"fs", "KV_fs_text_T", "FS"},
        {"FLGR_TEXT", "KV_flgr_text_T", "FLGR_TEXT"},
        {"flnum_text", "KV_flnum_text_T", "FLNUM_TEXT"},
        {"", "KV_nur_text_T", "NUR_TEXT"},
        {"12345", "KV_nur_text_T", "NUR_TEXT"},
    };
    for (const Case& c : cases) {
        // A copy, because the function changes its argument and the rows are const.
        QString key = c.key;
        EXPECT_EQ(textClassOf(key), c.cls) << c.key.toStdString();
        EXPECT_EQ(key, c.normalised) << c.key.toStdString();
    }
}

TEST(TopobaseRules, OnlyPlainClassNamesEnterStatements) {
    EXPECT_EQ(classNameOfLayer("ABC-DEF"), "KV_ABC_DEF");
    EXPECT_TRUE(isStatementClassName("KV_ABC_DEF_L"));
    // An umlaut is a letter like any other here, so class names from German layers are accepted.
    EXPECT_TRUE(isStatementClassName(QStringLiteral("KV_Gebäude_L")));
    // Each name breaks the rule in one way: space, semicolon, quotes, point, nothing at all. The
    // last holds the Arabic-Indic digit three, which counts as a number in Unicode and is refused
    // only by the second loop of isStatementClassName().
    for (const QString& bad :
         {QStringLiteral("KV_A B_L"), QStringLiteral("KV_A;drop table x_L"), QStringLiteral("KV_A'_L"),
          QStringLiteral("KV_A\"_L"), QStringLiteral("KV_A.B_L"), QStringLiteral(""), QStringLiteral("KV_\u0663_L")})
        EXPECT_FALSE(isStatementClassName(bad)) << bad.toStdString();
}

// In the readable form a quote inside a text is doubled, so B'' with its two quotes shows four and
// then the closing one. Numbers appear without quotes, and 200 without decimals.
TEST(TopobaseRules, StatementsQuoteEveryValue) {
    auto shown = [](const Statement& s) { return shownStatement(s); };
    EXPECT_EQ(shown(keyStatement("KV_A_L", 7, "O'Brien")),
              "update KV_A_L set schluesselnummer = 'O''Brien' where fid = 7");
    EXPECT_EQ(shown(blockNameStatement("KV_A_B", 3, "B''")), "update KV_A_B set blockname = 'B''''' where fid = 3");
    EXPECT_EQ(shown(textStatement("KV_bem_text_T", 1, "x'); drop table t; --")),
              "update KV_bem_text_T set kv_text = 'x''); drop table t; --' where fid = 1");
    EXPECT_EQ(shown(textBlockStatement("KV_bem_text_T", 1)),
              "update KV_bem_text_T set blockname = 'KVTEXTPUNKT' where fid = 1");
    EXPECT_EQ(shown(labelKeyStatement("KV_bem_text_T", 4, "BEM")),
              "update KV_bem_text_T_TBL set schluesselnummer = 'BEM' where fid_parent = 4");
    EXPECT_EQ(shown(orientationStatement("KV_A_L", 2, 200)),
              "update KV_A_L_GEO set orientation = 200 where fid = 2 and seq = 0");
    EXPECT_EQ(shown(orientationStatement("KV_A_L", 2, -12.5)),
              "update KV_A_L_GEO set orientation = -12.5 where fid = 2 and seq = 0");
    // Six decimals are kept, a negative number that rounds to zero loses its sign, and large
    // numbers get neither an exponent nor a thousands separator.
    EXPECT_EQ(decimalText(1.0 / 3), "0.333333");
    EXPECT_EQ(decimalText(-0.0000001), "0");
    EXPECT_EQ(decimalText(1234567.5), "1234567.5");
}

// Values travel apart from the statement's text: a "%" sign, a quote or a "?" in a value is
// stored as it is and changes neither the statement nor another value.
TEST(TopobaseRules, ValuesStayOutOfTheStatementText) {
    // The samples hold what QString::arg() would take for placeholders, such as %1, %99 and %L1,
    // along with a question mark and a quote.
    const QString texts[] = {QStringLiteral("Teil %3 von 4"), QStringLiteral("GRZ 0,4 %1"), QStringLiteral("%%038"),
                             QStringLiteral("STRICH%1"),      QStringLiteral("wo? hier'"),  QStringLiteral("%L1 %99")};
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        const Statement text = textStatement("KV_bem_text_T", 42, t);
        EXPECT_EQ(text.sql, "update KV_bem_text_T set kv_text = ? where fid = ?");
        // The number is written as qint64, the type the builder binds, and the order must follow
        // the question marks: text first, then fid.
        EXPECT_EQ(text.values, (QVariantList{t, qint64(42)}));
        const Statement key = keyStatement("KV_A_L", 7, t);
        EXPECT_EQ(key.sql, "update KV_A_L set schluesselnummer = ? where fid = ?");
        EXPECT_EQ(key.values.value(0).toString(), t);
        // The expected text is joined with +, not with arg(), so a "%1" in the sample cannot be
        // replaced in the expectation itself.
        QString quoted = t;
        quoted.replace("'", "''");
        EXPECT_EQ(shownStatement(key), "update KV_A_L set schluesselnummer = '" + quoted + "' where fid = 7");
    }
    // A "?" inside a quoted text or name of the statement is no place of a value.
    EXPECT_EQ(shownStatement({"select '?', \"a?\", ? from t where x = ?", {QVariant(), 1.25}}),
              "select '?', \"a?\", NULL from t where x = 1.25");
}

}  // namespace
}  // namespace marovelion
