// The function library as expressions call it: each function over a record, the arguments it
// may leave out, the texts it refuses to build, and that it prints as the C++ functions do.
#include "platform/xbase/expr_node.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/expression_test_record.h"
#include "platform/xbase/functions.h"

#include <gtest/gtest.h>

namespace platform::xbase {
namespace {

using testing::u;

// Only the library itself: what an application adds to the standard registry stays out.
const FunctionRegistry& library() {
    static const FunctionRegistry registry = [] {
        FunctionRegistry r;
        expr::addStandardFunctions(r);
        return r;
    }();
    return registry;
}

class XbaseExpressionFunctions : public ::testing::Test {
protected:
    XbaseExpressionFunctions() : blank_(testing::exampleFields()), record_(testing::exampleFields()) {
        testing::fillExample(record_);
    }

    // The value, or the failure's text.
    Result<Value> run(const char* text) {
        const Result<Expression> e = Expression::compile(u(text), blank_, library());
        if (!e.ok()) return *e.failure();
        return e->evaluate(record_);
    }

    MemoryRecord blank_;
    MemoryRecord record_;
};

TEST_F(XbaseExpressionFunctions, ComputeOverTheRecord) {
    struct Case {
        const char* expr;
        Value expected;
    };
    const Case cases[] = {
        {"UPPER(NAME)", Value(PadR(u("MÜLLER"), 20))},
        {"UPPER('straße')", Value(u("STRAßE"))},
        {"LOWER(ORT)", Value(PadR(u("köln"), 15))},
        {"STR(ANZAHL)", Value(u("   42"))},  // the field's width
        {"STR(BETRAG)", Value(u("  -1234.50"))},
        {"STR(ANZAHL + 0)", Value(u("        42"))},  // computed: width 10
        {"STR(ANZAHL, 3)", Value(u(" 42"))},
        {"STR(BETRAG, 8, 1)", Value(u(" -1234.5"))},
        {"STR(BETRAG, 4)", Value(u("****"))},
        {"STR(3.14159,, 2)", Value(u("      3.14"))},
        {"STRZERO(ANZAHL, 6)", Value(u("000042"))},
        {"VAL('12.5') + 1", Value::number(13.5, 1)},
        {"SUBSTR(NAME, 2, 3)", Value(u("üll"))},
        {"SUBSTR(NAME, 5)", Value(u("er") + QString(14, QLatin1Char(' ')))},
        {"LEFT(ORT, 2) + RIGHT(TRIM(ORT), 2)", Value(u("Köln"))},
        {"PADR(TRIM(NAME), 8, '.')", Value(u("Müller.."))},
        {"PADL(ANZAHL, 5, '0')", Value(u("00042"))},
        {"PADC('ab', 6)", Value(u("  ab  "))},
        {"LTRIM('  x ') + RTRIM(' y  ') + ALLTRIM('  z  ')", Value(u("x  yz"))},
        {"DELETED()", Value(false)},
        {"RECNO()", Value(17)},
        {"EMPTY(NAME)", Value(false)},
        {"EMPTY(BETRAG - BETRAG)", Value(true)},
        {"LEN(NAME)", Value(20)},
        {"AT('l', NAME) + RAT('l', NAME)", Value(7)},
        {"STRTRAN(TRIM(NAME), 'l', 'L')", Value(u("MüLLer"))},
        {"REPLICATE('-', 3) + SPACE(2)", Value(u("---  "))},
        {"MAX(ANZAHL, 50) + MIN(ANZAHL, 50)", Value(92)},
        {"ROUND(2.675, 2)", Value(2.68)},
        {"VALTYPE(DATUM) + VALTYPE(NAME) + VALTYPE(AKTIV)", Value(u("DCL"))},
        {"CHR(65) + CHR(128) + CHR(228)", Value(u("A€ä"))},
        {"ASC('€') + ASC('')", Value(128)},
        {"NTRIM(BETRAG) + '|' + NTRIM(ANZAHL)", Value(u("-1234.50|42"))},
        {"INT(-BETRAG) + ABS(BETRAG)", Value::number(2468.5, 2)},
        {"DAY(DATUM) * 100 + MONTH(DATUM)", Value(703)},
        {"YEAR(CTOD('29.02.2024'))", Value(2024)},
        {"DTOS(STOD('20240229'))", Value(u("20240229"))},
        {"ROUND(BETRAG, -2)", Value(-1200)},
        {"MAX('b', 'ab') + MIN('b', 'ab')", Value(u("bab"))},
        {"DTOS(MIN(CTOD('01.01.2024'), DATUM)) + DTOS(MAX(CTOD('01.01.2024'), DATUM))", Value(u("2024010120240307"))},
        {"MIN(ANZAHL, -BETRAG)", Value(42)},
        {"STRTRAN('a.b.c.d', '.', '-', 2, 2)", Value(u("a.b-c-d"))},
        {"STRTRAN('a.b.c', '.')", Value(u("abc"))},
        {"SUBSTR(NAME, 2)", Value(u("üller") + QString(14, QLatin1Char(' ')))},
        {"PADL('abc', 2)", Value(PadL(u("abc"), 2))},
        {"PADR(42, 4)", Value(u("42  "))},
        {"PADC(ANZAHL, 9, '*')", Value(u("***42****"))},
        {"PADR('x', 3, '')", Value(u("x  "))},        // an empty fill is a blank
        {"STR(BETRAG,, 1)", Value(u("   -1234.5"))},  // the width left out is 10
        {"STRZERO(ANZAHL)", Value(u("0000000042"))},
        {"STRZERO(BETRAG, 9, 1)", Value(u("-001234.5"))},
        {"VALTYPE(NOTIZ) + VALTYPE(BETRAG)", Value(u("CN"))},
        {"LEN(NOTIZ)", Value(11)},
        {"EMPTY('   ') .AND. EMPTY(0) .AND. EMPTY(.F.) .AND. EMPTY(CTOD(''))", Value(true)},
        {"TRANSFORM(BETRAG, '99,999.9')", Value(Transform(Value::number(-1234.5, 2), u("99,999.9")))},
    };
    for (const Case& c : cases) {
        const Result<Value> got = run(c.expr);
        ASSERT_TRUE(got.ok()) << c.expr << ": " << got.message().toStdString();
        EXPECT_EQ(*got, c.expected) << c.expr << " gave " << got->toDisplayText().toStdString();
    }
}

// A text the library would have to build beyond what a text may hold, or a value of a type
// the function cannot take, fails with the function named.
TEST_F(XbaseExpressionFunctions, RefuseWhatTheyCannotBuild) {
    struct Case {
        const char* expr;
        const char* reason;
    };
    const Case cases[] = {
        {"LEN(ANZAHL)", "LEN(): eine Zeichenkette erwartet"},
        {"SPACE(ANZAHL * 100000000)", "SPACE(): Zeichenkette zu lang"},
        {"REPLICATE(NAME, ANZAHL * 10000000)", "REPLICATE(): Zeichenkette zu lang"},
        {"PADR(NAME, ANZAHL * 100000000)", "PADR(): Zeichenkette zu lang"},
        {"PADL(NAME, ANZAHL * 100000000)", "PADL(): Zeichenkette zu lang"},
        {"PADC(NAME, ANZAHL * 100000000)", "PADC(): Zeichenkette zu lang"},
        {"STR(ANZAHL, ANZAHL * 100000000)", "STR(): Zeichenkette zu lang"},
        {"STRZERO(ANZAHL, ANZAHL * 100000000)", "STRZERO(): Zeichenkette zu lang"},
        {"MAX(NAME, ANZAHL)", "MAX()"},
        {"MIN(DATUM, AKTIV)", "MIN()"},
        {"UPPER(ANZAHL)", "UPPER() erwartet als Argument 1 eine Zeichenkette"},
        {"SUBSTR(NAME, 'x')", "SUBSTR() erwartet als Argument 2 eine Zahl"},
        {"DTOS(NAME)", "DTOS() erwartet als Argument 1 ein Datum"},
    };
    for (const Case& c : cases) {
        const Result<Value> got = run(c.expr);
        ASSERT_FALSE(got.ok()) << c.expr << " gave " << got->toDisplayText().toStdString();
        EXPECT_TRUE(got.message().contains(u(c.reason))) << c.expr << ": " << got.message().toStdString();
    }
}

TEST(XbaseExpressionLibrary, PrintsTheSameAsTheCxxFunctions) {
    MemoryRecord record({{QStringLiteral("N"), QLatin1Char('N'), 12, 3},
                         {QStringLiteral("D"), QLatin1Char('D'), 8, 0},
                         {QStringLiteral("C"), QLatin1Char('C'), 12, 0}});
    const Result<Expression> e = Expression::compile(
        QStringLiteral("STR(N) + '|' + STR(N, 9, 1) + '|' + STRZERO(N, 12, 2) + '|' + DTOC(D) + '|' + UPPER(C) + '|' + "
                       "TRANSFORM(N, '99,999.99')"),
        record);
    ASSERT_TRUE(e.ok()) << e.message().toStdString();
    const double numbers[] = {0, 2.675, -2.675, 1234.5678, -0.0004, 99999.995, 123456789.123};
    const QDate dates[] = {QDate(2024, 2, 29), QDate()};
    const char* texts[] = {"straße", "Öl und Übel"};
    for (double n : numbers) {
        for (const QDate& d : dates) {
            for (const char* t : texts) {
                const Value number = Value::number(n, 3);
                record.setValue(0, number);
                record.setValue(1, Value(d));
                record.setValue(2, Value(PadR(u(t), 12)));
                const QString expected = Str(number, 12, 3) + u("|") + Str(number, 9, 1) + u("|") +
                                         StrZero(number, 12, 2) + u("|") + DToC(d) + u("|") + Upper(PadR(u(t), 12)) +
                                         u("|") + Transform(number, u("99,999.99"));
                EXPECT_EQ(*e->evaluate(record), Value(expected)) << n;
            }
        }
    }
}

TEST(XbaseFunctionRegistry, StandardLibraryAbbreviationsAreUnambiguous) {
    FunctionRegistry& standard = FunctionRegistry::standard();
    for (const char* name : {"SUBSTR", "ALLTRIM", "UPPER", "LOWER", "STRTRAN", "STRZERO", "REPLICATE", "TRANSFORM",
                             "DELETED", "RECNO", "EMPTY", "DTOS", "DTOC", "CTOD", "PADR", "PADL", "LTRIM", "RTRIM"}) {
        const QString full = QString::fromLatin1(name);
        const FunctionSpec* f = standard.find(full.left(4));
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->name, full.left(4).size() == full.size() ? full : f->name);
    }
    EXPECT_EQ(standard.find(QStringLiteral("SUBS"))->name, QStringLiteral("SUBSTR"));
    EXPECT_EQ(standard.find(QStringLiteral("STRT"))->name, QStringLiteral("STRTRAN"));
    EXPECT_EQ(standard.find(QStringLiteral("STRZ"))->name, QStringLiteral("STRZERO"));
    EXPECT_EQ(standard.find(QStringLiteral("DELE"))->name, QStringLiteral("DELETED"));
}

}  // namespace
}  // namespace platform::xbase
