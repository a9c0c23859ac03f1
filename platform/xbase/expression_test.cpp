#include "platform/xbase/expression.h"

#include "platform/xbase/expression_test_record.h"
#include "platform/xbase/functions.h"

#include <gtest/gtest.h>

namespace platform::xbase {
namespace {

using testing::u;

class XbaseExpression : public ::testing::Test {
protected:
    XbaseExpression() : blank_(testing::exampleFields()), record_(testing::exampleFields()) {
        testing::fillExample(record_);
    }

    Value eval(const QString& text) {
        const Result<Expression> e = Expression::compile(text, blank_);
        if (!e.ok()) {
            ADD_FAILURE() << text.toStdString() << ": " << e.message().toStdString();
            return {};
        }
        const Result<Value> v = e->evaluate(record_);
        if (!v.ok()) {
            ADD_FAILURE() << text.toStdString() << ": " << v.message().toStdString();
            return {};
        }
        return *v;
    }

    MemoryRecord blank_;
    MemoryRecord record_;
};

TEST_F(XbaseExpression, EvaluatesOperatorsAndFunctions) {
    struct Case {
        const char* expr;
        Value expected;
    };
    const Case cases[] = {
        // fields, aliases, case
        {"NAME", Value(PadR(u("Müller"), 20))},
        {"kunden->name", Value(PadR(u("Müller"), 20))},
        {"FIELD->Ort", Value(PadR(u("Köln"), 15))},
        {"NOTIZ", Value(u("erste Zeile"))},
        // text operators
        {"TRIM(NAME) + ', ' + TRIM(ORT)", Value(u("Müller, Köln"))},
        {"'ab  ' - 'cd'", Value(u("abcd  "))},
        {"NAME - ORT", Value(u("MüllerKöln") + QString(25, QLatin1Char(' ')))},
        {"[x] + \"y\" + 'z'", Value(u("xyz"))},
        // numbers
        {"1 + 2 * 3", Value(7)},
        {"(1 + 2) * 3", Value(9)},
        {"-ANZAHL + 2", Value(-40)},
        {"- - 3", Value(3)},
        {"2 ^ 3 ^ 2", Value(512)},
        {"2 ** 3", Value(8)},
        {"7 % 3", Value(1)},
        {"ANZAHL / 8", Value(5.25)},
        {"BETRAG * 2", Value(-2469.0)},
        // dates
        {"DATUM + 30", Value(QDate(2024, 4, 6))},
        {"30 + DATUM", Value(QDate(2024, 4, 6))},
        {"DATUM - 7", Value(QDate(2024, 2, 29))},
        {"DATUM - CTOD('01.03.2024')", Value(6)},
        {"DTOS(DATUM)", Value(u("20240307"))},
        {"DTOC(DATUM)", Value(u("07.03.2024"))},
        {"DTOS(CTOD('31.02.2024'))", Value(u("        "))},
        {"EMPTY(CTOD('xx'))", Value(true)},
        {"YEAR(DATUM) * 100 + MONTH(DATUM)", Value(202403)},
        {"STOD('19991231') = CTOD('31.12.1999')", Value(true)},
        // logicals and comparisons
        {".T. .AND. .N.", Value(false)},
        {".F. .or. .y.", Value(true)},
        {".NOT. AKTIV", Value(false)},
        {"!AKTIV .OR. ANZAHL > 40", Value(true)},
        {"! ANZAHL = 42", Value(false)},  // .NOT. binds looser than =
        {"NAME = 'Mü'", Value(true)},
        {"NAME == 'Müller'", Value(false)},
        {"TRIM(NAME) == 'Müller'", Value(true)},
        {"'Mü' = NAME", Value(false)},
        {"NAME <> 'Meier'", Value(true)},
        {"NAME # 'Mü'", Value(false)},
        {"NAME != 'X'", Value(true)},
        {"ANZAHL >= 42 .AND. ANZAHL <= 42 .AND. !(ANZAHL < 42) .AND. !(ANZAHL > 42)", Value(true)},
        {"'ll' $ NAME", Value(true)},
        {"'xx' $ NAME", Value(false)},
        {"DATUM > CTOD('06.03.2024')", Value(true)},
        {"DATUM > CTOD('')", Value(true)},
        {"AKTIV = .T.", Value(true)},
        // IIF
        {"IIF(AKTIV, 'ja', 'nein')", Value(u("ja"))},
        {"IIF(.T., 2, 1/0)", Value(2)},  // only the chosen branch runs
        {"IIF(ANZAHL = 0, 0, BETRAG / ANZAHL)", Value::number(-1234.5 / 42, 2)},
        // abbreviations
        {"SUBS(NAME, 1, 1) + ALLT(ORT) + UPPE('x')", Value(u("MKölnX"))},
        {"dtos(datum)", Value(u("20240307"))},
    };
    for (const Case& c : cases) {
        const Value got = eval(QString::fromUtf8(c.expr));
        EXPECT_EQ(got, c.expected) << c.expr << " gave " << got.toDisplayText().toStdString();
    }
}

TEST_F(XbaseExpression, NumbersCarryTheirDecimals) {
    struct Case {
        const char* expr;
        int decimals;
    };
    const Case cases[] = {
        {"BETRAG", 2}, {"ANZAHL", 0}, {"BETRAG + ANZAHL", 2}, {"1.5 * 1.25", 3},
        {"10 / 4", 2}, {"10 / 2", 0}, {"VAL('1.250')", 3},    {"ANZAHL - 0.5", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(QString::fromLatin1(c.expr)).decimals(), c.decimals) << c.expr;
}

TEST_F(XbaseExpression, ResultTypeAndLengthComeFromTheBlankRecord) {
    struct Case {
        const char* expr;
        ValueType type;
        int length;
    };
    const Case cases[] = {
        {"NAME", ValueType::Text, 20},
        {"UPPER(NAME + ORT)", ValueType::Text, 35},
        {"NAME + DTOS(DATUM)", ValueType::Text, 28},
        {"STR(ANZAHL) + STR(BETRAG, 12, 3)", ValueType::Text, 17},
        {"TRIM(NAME)", ValueType::Text, 0},  // FoxPro sizes it the same way
        {"PADR(TRIM(NAME), 10)", ValueType::Text, 10},
        {"BETRAG", ValueType::Number, 0},
        {"DATUM", ValueType::Date, 0},
        {"DELETED()", ValueType::Logical, 0},
        {"AKTIV .AND. ANZAHL > 3", ValueType::Logical, 0},
    };
    for (const Case& c : cases) {
        const Result<Expression> e = Expression::compile(QString::fromLatin1(c.expr), blank_);
        ASSERT_TRUE(e.ok()) << e.message().toStdString();
        EXPECT_EQ(e->resultType(), c.type) << c.expr;
        EXPECT_EQ(e->resultLength(), c.length) << c.expr;
        EXPECT_EQ(e->text(), QString::fromLatin1(c.expr));
    }
    const Result<Expression> betrag = Expression::compile(QStringLiteral("BETRAG"), blank_);
    EXPECT_EQ(betrag->resultDecimals(), 2);
    const Result<Expression> several =
        Expression::compile(QStringLiteral("DTOS(DATUM) + NAME + IIF(AKTIV, NAME, ORT)"), blank_);
    EXPECT_EQ(several->fieldIndexes(), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_TRUE(Expression::compile(QStringLiteral("DATE()"), blank_)->fieldIndexes().empty());
}

TEST_F(XbaseExpression, ConditionsAndTheDeletedFlag) {
    const Result<Expression> e = Expression::compile(QStringLiteral("!DELETED() .AND. AKTIV"), blank_);
    ASSERT_TRUE(e.ok());
    EXPECT_TRUE(*e->evaluateCondition(record_));
    record_.setDeleted(true);
    EXPECT_FALSE(*e->evaluateCondition(record_));

    const Result<Expression> notLogical = Expression::compile(QStringLiteral("NAME"), blank_);
    const Result<bool> r = notLogical->evaluateCondition(record_);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.message().contains(QStringLiteral("\"NAME\""))) << r.message().toStdString();
}

TEST_F(XbaseExpression, CompileErrorsNameTheExpression) {
    struct Case {
        const char* expr;
        const char* reason;
    };
    const Case cases[] = {
        {"UPPER(NAME", "\")\" erwartet"},
        {"NAME +", "unerwartetes Ende"},
        {"FOO(NAME)", "unbekannte Funktion FOO()"},
        {"NAMEN", "unbekanntes Feld NAMEN"},
        {"X->NAMEN", "unbekanntes Feld NAMEN"},
        {"SUBSTR(NAME)", "SUBSTR() erwartet 2 bis 3 Argumente, nicht 1"},
        {"DELETED(1)", "DELETED() erwartet 0 Argumente, nicht 1"},
        {"IIF(.T., 1)", "IIF erwartet 3 Argumente"},
        {"'abc", "Zeichenkette ohne Ende"},
        {"NAME ? 1", "unerwartetes Zeichen"},
        {"NAME .XOR. ORT", "unerwarteter Punkt"},
        {"NAME ORT", "unerwartetes \"ORT\""},
        {"", "leer"},
        {"   ", "leer"},
        {"NAME + 1", "Typkonflikt bei +"},  // found on the blank record
        {"UPPER(ANZAHL)", "UPPER() erwartet als Argument 1 eine Zeichenkette"},
        {"AKTIV .AND. NAME", "Typkonflikt bei .AND."},
        {"DATUM + DATUM", "Typkonflikt"},
        {"NAME = 1", "Typkonflikt bei ="},
        {"1 + UPPER(NAME)", "Typkonflikt bei +"},
        {"IIF(AKTIV, NAME + 1, NAME)", "Typkonflikt bei +"},  // the branch not taken is checked too
        {"SPACE(2000000000)", "Zeichenkette zu lang"},
        {"REPLICATE('ab', 1000000)", "Zeichenkette zu lang"},
        {"STR()", "STR() erwartet 1 bis 3 Argumente"},
        {"UPPERX(NAME)", "unbekannte Funktion UPPERX()"},
        {"UPP(NAME)", "unbekannte Funktion UPP()"},  // shorter than four letters
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.expr);
        const Result<Expression> e = Expression::compile(text, blank_);
        ASSERT_FALSE(e.ok()) << c.expr;
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Der Ausdruck \"%1\" ist fehlerhaft: ").arg(text)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << c.expr << ": " << e.message().toStdString();
    }
}

TEST_F(XbaseExpression, ValuesOnlyTheDataDecideDoNotFailTheCompile) {
    // The blank record has ANZAHL 0 and an empty DATUM.
    for (const char* text : {"BETRAG / ANZAHL", "BETRAG % ANZAHL", "ANZAHL ^ -1", "DTOS(DATUM + 99999999)"}) {
        const Result<Expression> e = Expression::compile(QString::fromLatin1(text), blank_);
        EXPECT_TRUE(e.ok()) << text << ": " << e.message().toStdString();
    }
    const Result<Expression> quotient = Expression::compile(QStringLiteral("BETRAG / ANZAHL"), blank_);
    EXPECT_EQ(quotient->resultType(), ValueType::Number);
    record_.setValue(QStringLiteral("ANZAHL"), Value(0));
    EXPECT_FALSE(quotient->evaluate(record_).ok());  // a real record gets the error
}

TEST_F(XbaseExpression, RuntimeErrorsNameTheExpression) {
    // Fine on the blank record, a conflict on a record where ANZAHL is 0.
    const Result<Expression> e = Expression::compile(QStringLiteral("IIF(ANZAHL = 0, 1, 10 / (ANZAHL - 42))"), blank_);
    ASSERT_TRUE(e.ok()) << e.message().toStdString();
    const Result<Value> v = e->evaluate(record_);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.message(), QStringLiteral("Der Ausdruck \"IIF(ANZAHL = 0, 1, 10 / (ANZAHL - 42))\" lässt sich nicht "
                                          "auswerten: Division durch Null."));
    EXPECT_FALSE(Expression().evaluate(record_).ok());
    EXPECT_FALSE(Expression().isValid());
}

TEST_F(XbaseExpression, DeepNestingIsRejectedCleanly) {
    struct Case {
        QString text;
        bool ok;
    };
    const auto nest = [](const QString& open, const QString& core, const QString& close, int n) {
        return open.repeated(n) + core + close.repeated(n);
    };
    const Case cases[] = {
        {nest(QStringLiteral("("), QStringLiteral("1"), QStringLiteral(")"), 50), true},
        {nest(QStringLiteral("("), QStringLiteral("1"), QStringLiteral(")"), 100000), false},
        {nest(QStringLiteral("UPPER("), QStringLiteral("NAME"), QStringLiteral(")"), 50), true},
        {nest(QStringLiteral("UPPER("), QStringLiteral("NAME"), QStringLiteral(")"), 5000), false},
        {QStringLiteral("-").repeated(100000) + QStringLiteral("1"), false},
        {QStringLiteral(".NOT. ").repeated(100000) + QStringLiteral("AKTIV"), false},
        {QStringLiteral("!").repeated(50) + QStringLiteral("AKTIV"), true},
        {QStringLiteral("1") + QStringLiteral("+1").repeated(50), true},
        {QStringLiteral("1") + QStringLiteral("+1").repeated(100000), false},  // a long chain is a deep tree
        {QStringLiteral("2") + QStringLiteral("^2").repeated(100000), false},
        {nest(QStringLiteral("("), QStringLiteral("1"), QString(), 100000), false},
    };
    for (const Case& c : cases) {
        const Result<Expression> e = Expression::compile(c.text, blank_);
        EXPECT_EQ(e.ok(), c.ok) << c.text.left(40).toStdString() << ": " << e.message().left(200).toStdString();
        if (!c.ok) {
            EXPECT_LT(e.message().size(), 400);  // a long expression is quoted shortened
        }
    }
}

TEST(XbaseMemoryRecord, StartsBlankAndSetsByName) {
    MemoryRecord r({{QStringLiteral("Name"), QLatin1Char('C'), 4, 0},
                    {QStringLiteral("BETRAG"), QLatin1Char('N'), 8, 2},
                    {QStringLiteral("DATUM"), QLatin1Char('D'), 8, 0},
                    {QStringLiteral("OK"), QLatin1Char('L'), 1, 0},
                    {QStringLiteral("MEMO"), QLatin1Char('M'), 10, 0}});
    EXPECT_EQ(*r.fieldValue(0), Value(u("    ")));
    EXPECT_EQ(r.fieldValue(1)->decimals(), 2);
    EXPECT_EQ(*r.fieldValue(1), Value(0));
    EXPECT_EQ(*r.fieldValue(2), Value::emptyDate());
    EXPECT_EQ(*r.fieldValue(3), Value(false));
    EXPECT_EQ(*r.fieldValue(4), Value(u("")));
    EXPECT_FALSE(r.fieldValue(5).ok());
    EXPECT_FALSE(r.fieldValue(-1).ok());
    EXPECT_EQ(r.fieldIndex(QStringLiteral("name")), 0);
    EXPECT_EQ(r.fieldIndex(QStringLiteral("NAMEN")), -1);
    EXPECT_TRUE(r.setValue(QStringLiteral("datum"), Value(QDate(2020, 1, 1))));
    EXPECT_FALSE(r.setValue(QStringLiteral("nix"), Value(1)));
    EXPECT_EQ(*r.fieldValue(2), Value(QDate(2020, 1, 1)));
}

TEST(XbaseFunctionRegistry, AddsReplacesAndResolvesAbbreviations) {
    FunctionRegistry registry;
    FunctionSpec twice;
    twice.name = QStringLiteral("twice");
    twice.minArgs = 1;
    twice.maxArgs = 1;
    twice.argTypes = QStringLiteral("N");
    twice.impl = [](const std::vector<Value>& a, const RecordContext&) -> Result<Value> {
        return Value::number(a[0].numberValue() * 2, a[0].decimals());
    };
    registry.add(twice);
    FunctionSpec twin = twice;
    twin.name = QStringLiteral("TWINKLE");
    registry.add(twin);

    EXPECT_NE(registry.find(QStringLiteral("Twice")), nullptr);
    EXPECT_EQ(registry.find(QStringLiteral("TWI")), nullptr);  // too short
    EXPECT_EQ(registry.find(QStringLiteral("TWIN"))->name, QStringLiteral("TWINKLE"));
    EXPECT_EQ(registry.find(QStringLiteral("TWIC"))->name, QStringLiteral("TWICE"));

    MemoryRecord blank({{QStringLiteral("N"), QLatin1Char('N'), 5, 1}});
    blank.setValue(0, Value::number(1.5, 1));
    const Result<Expression> e = Expression::compile(QStringLiteral("TWICE(N) + 1"), blank, registry);
    ASSERT_TRUE(e.ok()) << e.message().toStdString();
    EXPECT_EQ(*e->evaluate(blank), Value(4));
    EXPECT_FALSE(Expression::compile(QStringLiteral("TWICE('x')"), blank, registry).ok());
    EXPECT_FALSE(Expression::compile(QStringLiteral("UPPER('x')"), blank, registry).ok());  // not in this registry

    // Replacing keeps one entry under the name.
    twice.impl = [](const std::vector<Value>&, const RecordContext&) -> Result<Value> { return Value(0); };
    registry.add(twice);
    const Result<Expression> replaced = Expression::compile(QStringLiteral("twice(N)"), blank, registry);
    ASSERT_TRUE(replaced.ok());
    EXPECT_EQ(*replaced->evaluate(blank), Value(0));
    // An expression compiled before keeps the implementation it was bound to.
    EXPECT_EQ(*e->evaluate(blank), Value(4));
}

}  // namespace
}  // namespace platform::xbase
