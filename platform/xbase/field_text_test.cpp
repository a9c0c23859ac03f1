// The one reading of a typed or sent text for a field: what each text becomes, what is refused.
#include "platform/xbase/field_text.h"

#include <gtest/gtest.h>

using namespace platform::xbase;
using platform::Result;

namespace {

// The fields differ in what the number rules look at: two decimals, none, and three under the type
// F. The tables below point at these constants, so they must outlive the tests' loops.
const FieldDef kWidth{QStringLiteral("ST_MINBR"), 'N', 6, 2};
const FieldDef kWhole{QStringLiteral("L_N_LSTARK"), 'N', 4, 0};
const FieldDef kFloat{QStringLiteral("FAKTOR"), 'F', 10, 3};
const FieldDef kDate{QStringLiteral("DATUM"), 'D', 8, 0};

// One row of the number table. The value is compared only when the text is taken; the 0 in a
// refused row is a filler.
struct NumberCase {
    const FieldDef* field;
    const char* text;
    bool taken;
    double value;
};

// Several rows work as pairs that show the field deciding, not the text alone: "2," is taken with
// two decimals while "1." is refused with none, and "2,345" is one decimal too many for kWidth
// while "0,125" just fits kFloat.
TEST(FieldText, ReadsANumberWithAGermanOrAPointDecimalAndRefusesEveryOtherText) {
    const NumberCase cases[] = {
        {&kWidth, "2,4", true, 2.4},    {&kWidth, "2.4", true, 2.4},     {&kWidth, " 2,75 ", true, 2.75},
        {&kWidth, "-0,5", true, -0.5},  {&kWidth, "+3", true, 3},        {&kWidth, ",5", true, 0.5},
        {&kWidth, "2,", true, 2},       {&kWidth, "", true, 0},          {&kWidth, "   ", true, 0},
        {&kWidth, "abc", false, 0},     {&kWidth, "2,4m", false, 0},     {&kWidth, "2 4", false, 0},
        {&kWidth, "1.234,5", false, 0}, {&kWidth, "1,2,3", false, 0},    {&kWidth, ",", false, 0},
        {&kWidth, "-", false, 0},       {&kWidth, "2,345", false, 0},    {&kWidth, "1e3", false, 0},
        {&kWhole, "12", true, 12},      {&kWhole, "1,5", false, 0},      {&kWhole, "25", true, 25},
        {&kWhole, "1.", false, 0},      {&kFloat, "0,125", true, 0.125}, {&kFloat, "abc", false, 0},
    };
    for (const NumberCase& c : cases) {
        const Result<Value> v = fieldValueOfText(*c.field, QString::fromUtf8(c.text));
        // This must be an ASSERT, as the lines below reach into the value, which a refusal doesn't
        // have. The first mismatch ends the whole test, and the streamed text names the row.
        ASSERT_EQ(v.ok(), c.taken) << c.text << " " << v.message().toStdString();
        if (c.taken) {
            EXPECT_TRUE(v->isNumber()) << c.text;
            EXPECT_DOUBLE_EQ(v->numberValue(), c.value) << c.text;
            // The value carries the field's decimals, not the typed ones: "+3" in kWidth comes
            // back with 2.
            EXPECT_EQ(v->decimals(), c.field->decimals) << c.text;
        } else {
            EXPECT_TRUE(v.is(platform::ErrorKind::Refused)) << c.text;
            // The refusal quotes the text stripped, so the expected text is trimmed before it is
            // put between the quotation marks.
            EXPECT_TRUE(v.message().contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.text).trimmed())))
                << v.message().toStdString();
            EXPECT_TRUE(v.message().contains(QStringLiteral("Feld ") + c.field->name)) << v.message().toStdString();
        }
    }
}

// A null QDate stands both for the empty date in a taken row and for nothing in a refused one; the
// flag tells them apart.
struct DateCase {
    const char* text;
    bool taken;
    QDate value;
};

// No day is passed in here, so "31.12.20" is read against the current date. The row expects 2020,
// which fullYear() gives for 20 in the years 2001 to 2100.
TEST(FieldText, ReadsAGermanDateAndRefusesOtherFormsAndDaysTheCalendarLacks) {
    const DateCase cases[] = {
        {"04.03.2021", true, QDate(2021, 3, 4)},
        {"4.3.2021", true, QDate(2021, 3, 4)},
        {" 31.12.2020 ", true, QDate(2020, 12, 31)},
        {"31.12.20", true, QDate(2020, 12, 31)},
        {"29.02.2024", true, QDate(2024, 2, 29)},
        {"", true, QDate()},
        {"  .  .    ", true, QDate()},
        {"2021-03-04", false, {}},
        {"31.02.2021", false, {}},
        {"29.02.2023", false, {}},
        {"abc", false, {}},
        {"31.12.202", false, {}},
        {"04.03.21x", false, {}},
        {"04/03/2021", false, {}},
        {"00.01.2021", false, {}},
    };
    for (const DateCase& c : cases) {
        const Result<Value> v = fieldValueOfText(kDate, QString::fromUtf8(c.text));
        ASSERT_EQ(v.ok(), c.taken) << c.text << " " << v.message().toStdString();
        if (c.taken) {
            EXPECT_TRUE(v->isDate()) << c.text;
            EXPECT_EQ(v->dateValue(), c.value) << c.text;
        } else {
            EXPECT_TRUE(v.message().contains(QStringLiteral("Feld DATUM"))) << v.message().toStdString();
        }
    }
}

TEST(FieldText, ATwoDigitYearLiesInTheHundredYearsEndingNineteenYearsAfterToday) {
    // A fixed day keeps the expected years independent of when the test runs. The window ends in
    // 2045, so 45 and 46 are the two sides of its edge; seen from 2070 it ends in 2089, which
    // parts 85 from 90.
    const QDate in2026(2026, 6, 1);
    EXPECT_EQ(fullYear(20, in2026), 2020);
    EXPECT_EQ(fullYear(45, in2026), 2045);
    EXPECT_EQ(fullYear(46, in2026), 1946);
    EXPECT_EQ(fullYear(99, in2026), 1999);
    EXPECT_EQ(fullYear(0, in2026), 2000);
    EXPECT_EQ(fullYear(85, QDate(2070, 1, 1)), 2085);
    EXPECT_EQ(fullYear(90, QDate(2070, 1, 1)), 1990);
}

TEST(FieldText, ALogicalIsTrueForTheTextOneOnly) {
    const FieldDef logical{QStringLiteral("AKTIV"), 'L', 1, 0};
    // The result is used without asking ok(), because a logical field refuses no text: whatever
    // differs from "1" is FALSE, the blank in " 1" included.
    EXPECT_TRUE(fieldValueOfText(logical, "1")->logicalValue());
    for (const char* text : {"0", "", " 1", "TRUE", ".T.", "abc"})
        EXPECT_FALSE(fieldValueOfText(logical, text)->logicalValue()) << text;
}

TEST(FieldText, ANumberForNoFieldIsReadAlikeWithAnyDecimals) {
    EXPECT_DOUBLE_EQ(numberOfText(QStringLiteral("2,4")).value(), 2.4);
    // Twelve decimals pass here, where a field such as kWidth would refuse them: only number()
    // compares the count with a field.
    EXPECT_DOUBLE_EQ(numberOfText(QStringLiteral("123.456789012345")).value(), 123.456789012345);
    EXPECT_DOUBLE_EQ(numberOfText(QString()).value(), 0);
    for (const char* text : {"abc", "2,4 m2", ",", "1.234,5"}) EXPECT_FALSE(numberOfText(text).ok()) << text;
}

TEST(FieldText, ATextIsTakenAsItIs) {
    const FieldDef name{QStringLiteral("NAME"), 'C', 10, 0};
    // The blanks must survive in a C field, while a number field would strip the same text and
    // read 2.4.
    EXPECT_EQ(fieldValueOfText(name, QStringLiteral(" 2,4 ")).value().textValue(), QStringLiteral(" 2,4 "));
}

// The false rows are of two kinds: texts that are already values, such as "2,4", and texts that
// further keys can't mend, such as "2,456" or "3x". "31.02.20" and "31.02.2021" differ only in
// whether the year can still grow.
TEST(FieldText, ATextOnItsWayToAValueIsToldFromOneThatCanBeNone) {
    const struct {
        const FieldDef* field;
        const char* text;
        bool underway;
    } cases[] = {
        {&kWidth, "-", true},          {&kWidth, ",", true},       {&kWidth, "-,", true},
        {&kWidth, "2,4", false},       {&kWidth, "a", false},      {&kWidth, "2,456", false},
        {&kWhole, ",", false},         {&kDate, "3", true},        {&kDate, "31.1", true},
        {&kDate, "31.12.202", true},   {&kDate, "31.02.20", true}, {&kDate, "31.02.2021", false},
        {&kDate, "31.12.2020", false}, {&kDate, "3x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(textUnderway(*c.field, QString::fromUtf8(c.text)), c.underway) << c.text;
}

}  // namespace
