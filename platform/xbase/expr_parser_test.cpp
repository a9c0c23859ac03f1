// The parser of xBase expressions: the tree it builds (precedence, associativity, fields bound
// to their index, calls resolved with their omitted arguments), the reason and place it gives
// for a text it cannot read, and where it stops nesting.
#include "platform/xbase/expr_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform::xbase::expr {
namespace {

// Runs parse() on tables of short texts against one fixed record layout and the standard function
// library, and compares the outcome as text. For accepted input render() writes the tree in prefix
// form, so a wrong grouping or binding shows as a different string; for rejected input the
// complete message is compared. Two further tests probe the depth limit from both sides and the
// conversion of doubles to int arguments.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The order of the fields fixes the indexes in the expected trees, from NAME#0 to WERT#5, and
// width and decimals reappear in the STR cases. A new field should therefore go at the end. Types
// N and F are both present because STR treats them alike.
MemoryRecord blank() {
    return MemoryRecord({
        {QStringLiteral("NAME"), QLatin1Char('C'), 20, 0},
        {QStringLiteral("ORT"), QLatin1Char('C'), 15, 0},
        {QStringLiteral("BETRAG"), QLatin1Char('N'), 10, 2},
        {QStringLiteral("ANZAHL"), QLatin1Char('N'), 5, 0},
        {QStringLiteral("AKTIV"), QLatin1Char('L'), 1, 0},
        {QStringLiteral("WERT"), QLatin1Char('F'), 8, 3},
    });
}

FunctionRegistry& library() {
    // Built on first use and then shared by the tests. The reference is not const, so a function
    // added in one test would remain for the ones after it.
    static FunctionRegistry registry = [] {
        FunctionRegistry r;
        addStandardFunctions(r);
        return r;
    }();
    return registry;
}

// The tree in prefix form: (op left right), NAME#index, FUNC(args), numbers with the decimals
// they carry, texts in double quotes.
QString render(const Node& n) {
    // Indexes without a check, so each case below relies on the parser having given its node kind
    // that many children.
    const auto child = [&](size_t i) { return render(*n.children[i]); };
    const auto joined = [&] {
        QStringList parts;
        for (size_t i = 0; i < n.children.size(); ++i) parts << child(i);
        return parts.join(u',');
    };
    // A node kind without a case falls through to "?node", which matches no expected tree and so
    // fails the comparison.
    switch (n.kind) {
    case NodeKind::Constant:
        if (n.constant.isNil()) return QStringLiteral("nil");
        if (n.constant.isText()) return u'"' + n.constant.textValue() + u'"';
        if (n.constant.isLogical()) return n.constant.logicalValue() ? QStringLiteral(".T.") : QStringLiteral(".F.");
        // Prints with the decimals the constant carries, so "1.50" and "1.5" are told apart
        // although their values are equal.
        if (n.constant.isNumber()) return QString::number(n.constant.numberValue(), 'f', n.constant.decimals());
        return QStringLiteral("?const");
    // Shows the index as well as the name, so a field bound to the wrong column is noticed even if
    // its name is right.
    case NodeKind::Field: return n.name + u'#' + QString::number(n.field);
    case NodeKind::Call: return n.name + u'(' + joined() + u')';
    case NodeKind::Iif: return QStringLiteral("IIF(") + joined() + u')';
    case NodeKind::Negate: return QStringLiteral("(neg ") + child(0) + u')';
    case NodeKind::Not: return QStringLiteral("(not ") + child(0) + u')';
    case NodeKind::And: return QStringLiteral("(and ") + child(0) + u' ' + child(1) + u')';
    case NodeKind::Or: return QStringLiteral("(or ") + child(0) + u' ' + child(1) + u')';
    // The operator is written in one form per BinaryOp, which is why the cases with #, != and <>
    // all expect "<>".
    case NodeKind::Binary: return u'(' + operatorText(n.op) + u' ' + child(0) + u' ' + child(1) + u')';
    }
    return QStringLiteral("?node");
}

// Each case pairs a text with its tree. "8 / 4 % 3 * 2" must give (* (% (/ 8 4) 3) 2), grouped
// from the left, while "2 ^ 3 ^ 2" must group from the right. Parentheses and unary plus leave no
// trace in the result.
TEST(XbaseExpressionParser, BuildsTheTreeOfPrecedenceAndAssociativity) {
    struct Case {
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        // arithmetic
        {"1 + 2 * 3", "(+ 1 (* 2 3))"},
        {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
        {"1 - 2 - 3", "(- (- 1 2) 3)"},
        {"8 / 4 % 3 * 2", "(* (% (/ 8 4) 3) 2)"},
        {"2 ^ 3 ^ 2", "(^ 2 (^ 3 2))"},
        {"2 ** -1", "(^ 2 (neg 1))"},
        {"-2 ^ 2", "(neg (^ 2 2))"},
        {"- - ANZAHL", "(neg (neg ANZAHL#3))"},
        {"+ANZAHL", "ANZAHL#3"},
        {"2 * -BETRAG + 1", "(+ (* 2 (neg BETRAG#2)) 1)"},
        {"((1))", "1"},
        {"1\t+\r\n2", "(+ 1 2)"},
        // comparisons, below + and above .NOT.
        {"1 + 2 < 4", "(< (+ 1 2) 4)"},
        {"1 < 2 = .T.", "(= (< 1 2) .T.)"},
        {"NAME == ORT", "(== NAME#0 ORT#1)"},
        {"NAME <> ORT", "(<> NAME#0 ORT#1)"},
        {"NAME # ORT", "(<> NAME#0 ORT#1)"},
        {"NAME != ORT", "(<> NAME#0 ORT#1)"},
        {"ANZAHL <= 1", "(<= ANZAHL#3 1)"},
        {"ANZAHL >= 1", "(>= ANZAHL#3 1)"},
        {"ANZAHL > 1", "(> ANZAHL#3 1)"},
        {"'ll' $ NAME", "($ \"ll\" NAME#0)"},
        {"! ANZAHL = 42", "(not (= ANZAHL#3 42))"},
        // logicals: .NOT. above .AND. above .OR.
        {".T. .OR. .F. .AND. AKTIV", "(or .T. (and .F. AKTIV#4))"},
        {"AKTIV .AND. .F. .OR. .T.", "(or (and AKTIV#4 .F.) .T.)"},
        {".NOT. AKTIV .AND. .T.", "(and (not AKTIV#4) .T.)"},
        {".not. !AKTIV", "(not (not AKTIV#4))"},
        {"AKTIV .and. .t. .or. .Y. .AND. .n.", "(or (and AKTIV#4 .T.) (and .T. .F.))"},
        // constants
        {"1.50", "1.50"},
        {".5", "0.5"},
        {"007", "7"},
        {"'a b'", "\"a b\""},
        {"[x'y]", "\"x'y\""},
        {"\"[z]\"", "\"[z]\""},
        {"''", "\"\""},
        // fields, with an alias or FIELD->, in any case
        {"name", "NAME#0"},
        {"kunden->Ort", "ORT#1"},
        {"FIELD->betrag", "BETRAG#2"},
        // calls: resolved names, omitted arguments as nil, STR of a bare number field
        {"UPPER(NAME)", "UPPER(NAME#0)"},
        {"subs(NAME, 2)", "SUBSTR(NAME#0,2)"},
        {"STR(3.14159,, 2)", "STR(3.14159,nil,2)"},
        {"PADR(NAME, 5,)", "PADR(NAME#0,5,nil)"},
        {"STR(ANZAHL)", "STR(ANZAHL#3,5,0)"},
        {"STR(BETRAG)", "STR(BETRAG#2,10,2)"},
        {"STR(WERT)", "STR(WERT#5,8,3)"},
        {"STR(ANZAHL, 3)", "STR(ANZAHL#3,3)"},
        {"STR(ANZAHL + 0)", "STR((+ ANZAHL#3 0))"},
        {"DATE()", "DATE()"},
        {"IIF(AKTIV, 1, NAME)", "IIF(AKTIV#4,1,NAME#0)"},
        {"if(.T., 'a', 'b')", "IIF(.T.,\"a\",\"b\")"},
        {"UPPER(TRIM(NAME) + ORT)", "UPPER((+ TRIM(NAME#0) ORT#1))"},
    };
    const MemoryRecord record = blank();
    for (const Case& c : cases) {
        const Result<std::shared_ptr<Node>> tree = parse(u(c.text), record, library());
        // Has to be an ASSERT, because the next line dereferences the result. It ends the test at
        // the first text that is refused, whereas a wrong tree lets the remaining cases run.
        ASSERT_TRUE(tree.ok()) << c.text << ": " << tree.message().toStdString();
        // The first star takes the shared pointer out of the Result, the second the node out of
        // the pointer.
        EXPECT_EQ(render(**tree), u(c.tree)) << c.text;
    }
}

// Places in the messages count from 1. "UPPER(NAME" has 10 characters, so the missing parenthesis
// is expected at 11. Unknown names and wrong argument counts are reported without a place. As the
// whole message is compared, a reworded message in the parser needs the same change here.
TEST(XbaseExpressionParser, GivesTheReasonAndThePlaceOfTheFirstFault) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "der Ausdruck ist leer"},
        {" \t\r\n", "der Ausdruck ist leer"},
        {"UPPER(NAME", "\")\" erwartet an Stelle 11"},
        {"(1 + 2", "\")\" erwartet an Stelle 7"},
        {"NAME +", "unerwartetes Ende an Stelle 7"},
        {".NOT.", "unerwartetes Ende an Stelle 6"},
        {"NAME ORT", "unerwartetes \"ORT\" an Stelle 6"},
        {"1 , 2", "unerwartetes \",\" an Stelle 3"},
        {"1 + )", "unerwartetes \")\" an Stelle 5"},
        {"AKTIV .AND. .OR. AKTIV", "unerwartetes \".OR.\" an Stelle 13"},
        {"'abc", "Zeichenkette ohne Ende an Stelle 1"},
        {"[abc", "Zeichenkette ohne Ende an Stelle 1"},
        {"UPPER('abc", "Zeichenkette ohne Ende an Stelle 7"},  // the lexer's fault, not the missing ")"
        {"NAME ? 1", "unerwartetes Zeichen \"?\" an Stelle 6"},
        {"NAME .XOR. ORT", "unerwarteter Punkt an Stelle 6"},
        {"3.", "unerwarteter Punkt an Stelle 2"},
        {"X->", "Feldname erwartet an Stelle 4"},
        {"X->1", "Feldname erwartet an Stelle 4"},
        {"NAMEN", "unbekanntes Feld NAMEN"},
        {"x->namen", "unbekanntes Feld NAMEN"},
        {"FOO(1)", "unbekannte Funktion FOO()"},
        {"UPP(NAME)", "unbekannte Funktion UPP()"},
        {"SUBSTR(NAME)", "SUBSTR() erwartet 2 bis 3 Argumente, nicht 1"},
        {"UPPER(NAME, ORT)", "UPPER() erwartet 1 Argumente, nicht 2"},
        {"DELETED(1)", "DELETED() erwartet 0 Argumente, nicht 1"},
        {"IIF(.T., 1)", "IIF erwartet 3 Argumente, nicht 2"},
        {"IIF(.T., 1, 2, 3)", "IIF erwartet 3 Argumente, nicht 4"},
    };
    const MemoryRecord record = blank();
    for (const Case& c : cases) {
        const Result<std::shared_ptr<Node>> tree = parse(u(c.text), record, library());
        // Stops here on an accepted text, since there would be no failure message to compare.
        ASSERT_FALSE(tree.ok()) << c.text;
        EXPECT_EQ(tree.message(), u(c.reason)) << c.text;
    }
}

// Each step of the descent and each level of the tree counts, so the limit holds exactly
// whichever way a text nests.
TEST(XbaseExpressionParser, NestingStopsExactlyAtTheLimit) {
    // Taken from the constant, so the test follows when the limit is changed.
    const int limit = kMaxExpressionDepth;
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        QString (*make)(int levels);  // a text that nests `levels` deep
    };
    // Each text repeats its element n - 1 times, as the innermost operand or the outermost
    // parseOr() accounts for the first level. With n = 3 the parentheses case is "((1))", which
    // enters parseOr() three times. The two chains recurse no deeper as they grow and are stopped
    // by the tree depth in make(); the other cases are stopped by the count in enter().
    const Case cases[] = {
        {"parentheses", [](int n) { return QString(n - 1, u'(') + u'1' + QString(n - 1, u')'); }},
        {"a chain of +", [](int n) { return u'1' + QStringLiteral("+1").repeated(n - 1); }},
        {"a chain of .AND.",
         [](int n) { return QStringLiteral("AKTIV") + QStringLiteral(" .AND. AKTIV").repeated(n - 1); }},
        {"unary minus", [](int n) { return QString(n - 1, u'-') + u'1'; }},
        {".NOT.", [](int n) { return QStringLiteral(".NOT. ").repeated(n - 1) + QStringLiteral("AKTIV"); }},
        {"powers", [](int n) { return u'2' + QStringLiteral("^2").repeated(n - 1); }},
        {"calls", [](int n) { return QStringLiteral("UPPER(").repeated(n - 1) + u("NAME") + QString(n - 1, u')'); }},
    };
    const MemoryRecord record = blank();
    // enter() and make() use the same wording, so one expected text serves both kinds of limit.
    const QString tooDeep = QStringLiteral("zu tief verschachtelt (mehr als %1 Ebenen)").arg(limit);
    for (const Case& c : cases) {
        const Result<std::shared_ptr<Node>> atLimit = parse(c.make(limit), record, library());
        EXPECT_TRUE(atLimit.ok()) << c.what << ": " << atLimit.message().toStdString();
        // One level more than the accepted text, which shows that the limit itself is still
        // allowed and the next level is not.
        const Result<std::shared_ptr<Node>> beyond = parse(c.make(limit + 1), record, library());
        ASSERT_FALSE(beyond.ok()) << c.what;
        EXPECT_EQ(beyond.message(), tooDeep) << c.what;
        // Far beyond, without exhausting the stack on the way.
        const Result<std::shared_ptr<Node>> far = parse(c.make(100000), record, library());
        ASSERT_FALSE(far.ok()) << c.what;
        EXPECT_EQ(far.message(), tooDeep) << c.what;
    }
    // Checks the depth value directly: the constants have 1, the first sum 2, and the second sum,
    // which holds the first as its left child, 3.
    const Result<std::shared_ptr<Node>> chain = parse(u("1+1+1"), record, library());
    ASSERT_TRUE(chain.ok());
    EXPECT_EQ((*chain)->depth, 3);
}

// Covers truncation toward zero in both directions (-3.9 gives -3, not -4), clamping at both ends
// and NaN.
TEST(XbaseExpressionParser, IntegerArgumentsAreClampedAndTruncated) {
    struct Case {
        double in;
        int out;
    };
    // 2147483647.0 is converted unchanged, since clamping starts above it. Values too far below
    // zero end at -2147483647, not at the smallest int, and the infinities are clamped like large
    // finite values.
    const Case cases[] = {
        {3.9, 3},
        {-3.9, -3},
        {0.0, 0},
        {2147483647.0, 2147483647},
        {1e10, 2147483647},
        {-1e10, -2147483647},
        {std::numeric_limits<double>::infinity(), 2147483647},
        {-std::numeric_limits<double>::infinity(), -2147483647},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(toIntArg(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace platform::xbase::expr
