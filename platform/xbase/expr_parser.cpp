// Lexer and recursive-descent parser of xBase expressions.
//
// Precedence, lowest first: .OR., .AND., .NOT./!, comparisons, + -, * / %, ^ **, unary - +.
// Every recursion step counts against kMaxExpressionDepth, and so does the height of the tree
// (a long chain of a+b+c... builds a deep tree without deep parser recursion), so that neither
// parsing nor evaluating nor destroying the tree can exhaust the stack.
#include "platform/xbase/expr_node.h"

#include <cmath>

namespace platform::xbase::expr {
namespace {

// Turns the text of an expression into a tree of nodes in one pass from left to right, with field
// names bound to record indexes and function names to their specs. parse() sets up a Parser, whose
// parse methods call each other from the loosest operator down to single operands and pull tokens
// from the Lexer through peek() and next(). The one token held in current_ decides which branch is
// taken. A failure travels up as a null NodePtr while error_ keeps its reason, so each caller has
// to test a result before it uses it.
enum class Tok { Error, End, Number, String, Logical, Ident, Op, And, Or, Not, LParen, RParen, Comma, Arrow };

// Which members are filled depends on the kind: text for identifiers and operators, literal for
// numbers, strings and logicals. The default kind End has two uses in the lexer: it is returned
// untouched at the end of the text, and lexDotWord() takes it to mean that no word has matched
// yet.
struct Token {
    Tok kind = Tok::End;
    QString text;  // identifier (upper case) or operator
    Value literal;
    // Zero-based index of the token's first character; messages add 1 to it.
    qsizetype pos = 0;
};

bool isIdentStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
bool isIdentChar(QChar c) { return c == QLatin1Char('_') || c.isLetterOrNumber(); }
// Narrower than isLetterOrNumber(): digits of other scripts do not start a number, though
// isIdentChar() accepts them inside a name.
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Cuts the text into tokens on demand. It keeps a reference to the text and a position, so the
// string must outlive the lexer.
class Lexer {
public:
    explicit Lexer(const QString& text) : s_(text) {}

    // The next token; a Tok::Error token with `error` set when the text cannot be read.
    Token next(QString* error) {
        Token t = lexOne(error);
        // lexOne() can return with an error while the kind is still End. Without this change the
        // parser would take the fault for a regular end of the text.
        if (!error->isEmpty()) t.kind = Tok::Error;
        return t;
    }

private:
    Token lexOne(QString* error) {
        {
            while (i_ < s_.size() && (s_.at(i_) == QLatin1Char(' ') || s_.at(i_) == QLatin1Char('\t') ||
                                      s_.at(i_) == QLatin1Char('\r') || s_.at(i_) == QLatin1Char('\n')))
                ++i_;
            Token t;
            t.pos = i_;
            if (i_ >= s_.size()) return t;
            const QChar c = s_.at(i_);
            // A point starts a number when a digit follows, as in ".5"; this has to be tested
            // before the branch that reads ".AND." and ".T.".
            if (isAsciiDigit(c) || (c == QLatin1Char('.') && i_ + 1 < s_.size() && isAsciiDigit(s_.at(i_ + 1)))) {
                lexNumber(&t);
            } else if (c == QLatin1Char('.')) {
                if (!lexDotWord(&t, error)) return t;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('[')) {
                // A string ends at the first closing mark. There is no escape, so a text
                // containing one kind of quote has to be written with another: [x'y] gives x'y.
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
                const qsizetype end = s_.indexOf(close, i_ + 1);
                if (end < 0) {
                    *error = QStringLiteral("Zeichenkette ohne Ende an Stelle %1").arg(i_ + 1);
                    return t;
                }
                t.kind = Tok::String;
                t.literal = Value::text(s_.mid(i_ + 1, end - i_ - 1));
                i_ = end + 1;
            } else if (isIdentStart(c)) {
                const qsizetype start = i_;
                while (i_ < s_.size() && isIdentChar(s_.at(i_))) ++i_;
                t.kind = Tok::Ident;
                // Names are upper-cased here, so the later lookups and the comparison with "IIF"
                // work for input in any case.
                t.text = s_.mid(start, i_ - start).toUpper();
            } else if (!lexOperator(&t)) {
                *error = QStringLiteral("unerwartetes Zeichen \"%1\" an Stelle %2").arg(c).arg(i_ + 1);
            }
            return t;
        }
    }

    // Reads digits and an optional fraction, without a sign, which parseUnary() handles. The
    // number of decimals is kept beside the value: "1.50" becomes 1.5 with 2 decimals.
    void lexNumber(Token* t) {
        const qsizetype start = i_;
        while (i_ < s_.size() && isAsciiDigit(s_.at(i_))) ++i_;
        int decimals = 0;
        // The point belongs to the number only if a digit follows it. In "1.OR." it is therefore
        // left for lexDotWord(), and "3." fails at the point, at place 2.
        if (i_ + 1 < s_.size() && s_.at(i_) == QLatin1Char('.') && isAsciiDigit(s_.at(i_ + 1))) {
            ++i_;
            while (i_ < s_.size() && isAsciiDigit(s_.at(i_))) {
                ++i_;
                ++decimals;
            }
        }
        t->kind = Tok::Number;
        t->literal = Value::number(s_.mid(start, i_ - start).toDouble(), decimals);
    }

    // Reads a word between two points. The position moves on only after a match, so on failure i_
    // still marks the opening point for the message.
    bool lexDotWord(Token* t, QString* error) {
        // At most 4 letters are scanned, enough for the longest known word (3) and one more; with
        // i_ at 0, j stops at 5 at the latest.
        qsizetype j = i_ + 1;
        while (j < s_.size() && s_.at(j).isLetter() && j - i_ <= 4) ++j;
        const QString word = s_.mid(i_ + 1, j - i_ - 1).toUpper();
        if (j < s_.size() && s_.at(j) == QLatin1Char('.')) {
            if (word == QLatin1String("T") || word == QLatin1String("Y"))
                t->kind = Tok::Logical, t->literal = Value(true);
            else if (word == QLatin1String("F") || word == QLatin1String("N"))
                t->kind = Tok::Logical, t->literal = Value(false);
            else if (word == QLatin1String("AND"))
                t->kind = Tok::And;
            else if (word == QLatin1String("OR"))
                t->kind = Tok::Or;
            else if (word == QLatin1String("NOT"))
                t->kind = Tok::Not;
            if (t->kind != Tok::End) {
                i_ = j + 1;
                return true;
            }
        }
        *error = QStringLiteral("unerwarteter Punkt an Stelle %1").arg(i_ + 1);
        return false;
    }

    // Takes the first entry of the list that fits the text at i_. Two-character operators must
    // stay ahead of their one-character beginnings, or "<=" would be read as "<" followed by "=",
    // and "->" as a minus.
    bool lexOperator(Token* t) {
        static const char* const ops[] = {"->", "==", "<>", "<=", ">=", "!=", "**", "=", "<", ">", "#",
                                          "!",  "$",  "+",  "-",  "*",  "/",  "%",  "^", "(", ")", ","};
        for (const char* op : ops) {
            const QLatin1String o(op);
            if (QStringView(s_).mid(i_).startsWith(o)) {
                t->text = QString(o);
                i_ += o.size();
                if (t->text == QLatin1String("("))
                    t->kind = Tok::LParen;
                else if (t->text == QLatin1String(")"))
                    t->kind = Tok::RParen;
                else if (t->text == QLatin1String(","))
                    t->kind = Tok::Comma;
                else if (t->text == QLatin1String("->"))
                    t->kind = Tok::Arrow;
                else if (t->text == QLatin1String("!"))
                    t->kind = Tok::Not;
                else
                    t->kind = Tok::Op;
                return true;
            }
        }
        return false;
    }

    const QString& s_;
    qsizetype i_ = 0;
};

using NodePtr = std::unique_ptr<Node>;

// Builds the tree by recursive descent, one method per precedence level. An object serves one
// parse: after a failure its counters and current token are not restored.
class Parser {
public:
    // Tokens are read one ahead, as the parser asks for them: a text is never held as a token
    // list, and parsing stops at the first error.
    Parser(const QString& text, const RecordContext& fields, const FunctionRegistry& functions)
        : lexer_(text), fields_(fields), functions_(functions) {
        // Loads the first token, which isEmpty() and the parse methods expect to find in current_.
        advance();
    }

    // A text that starts with an unreadable token does not count as empty, since its kind is
    // Error; parseAll() then reports the lexer's reason.
    bool isEmpty() const { return current_.kind == Tok::End; }

    NodePtr parseAll() {
        NodePtr n = parseOr();
        // parseOr() stops at the first token it cannot continue with. Without this test "NAME ORT"
        // would be accepted as the field NAME.
        if (n && peek().kind != Tok::End)
            return fail(
                QStringLiteral("unerwartetes %1 an Stelle %2").arg(describe(peek()), QString::number(peek().pos + 1)));
        return n;
    }

    const QString& error() const { return error_; }

private:
    const Token& peek() const { return current_; }
    // Hands out the current token and reads the following one. References obtained from peek()
    // refer to current_ and so show the new token afterwards.
    Token next() {
        Token t = std::move(current_);
        advance();
        return t;
    }
    void advance() {
        if (!lexError_.isEmpty()) return;  // stay on the error token
        current_ = lexer_.next(&lexError_);
    }
    bool isOp(const char* op) const { return peek().kind == Tok::Op && peek().text == QLatin1String(op); }

    // Names a token for a message. Numbers, strings and logicals get a general word because their
    // text is not filled; operators, parentheses and commas show their own text.
    static QString describe(const Token& t) {
        switch (t.kind) {
        case Tok::End: return QStringLiteral("Ende");
        case Tok::Number: return QStringLiteral("Zahl");
        case Tok::String: return QStringLiteral("Zeichenkette");
        case Tok::Logical: return QStringLiteral("logischer Wert");
        case Tok::Ident: return QStringLiteral("\"%1\"").arg(t.text);
        case Tok::And: return QStringLiteral("\".AND.\"");
        case Tok::Or: return QStringLiteral("\".OR.\"");
        case Tok::Not: return QStringLiteral("\".NOT.\"");
        default: return QStringLiteral("\"%1\"").arg(t.text);
        }
    }

    NodePtr fail(const QString& message) {
        // The first reason is kept, so callers that fail while unwinding cannot overwrite it. A
        // lexer error replaces the parser's message: for "UPPER('abc" the unclosed string is
        // reported, not the unexpected token it led to.
        if (error_.isEmpty()) error_ = lexError_.isEmpty() ? message : lexError_;
        return nullptr;
    }

    // Counts one recursion step, to be paired with leave(). When it returns false the count stays
    // raised, which has no effect because the null result ends the whole parse.
    bool enter() {
        if (++nesting_ > kMaxExpressionDepth) {
            fail(QStringLiteral("zu tief verschachtelt (mehr als %1 Ebenen)").arg(kMaxExpressionDepth));
            return false;
        }
        return true;
    }
    void leave() { --nesting_; }

    // Creates an inner node and works out its depth, 1 more than its deepest child. The children
    // must not be null, as their depth is read here.
    NodePtr make(NodeKind kind, std::vector<NodePtr> children, BinaryOp op = BinaryOp::Add) {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->op = op;
        // Has to run before the children are moved into the node. For 1+1+1 the constants have
        // depth 1, the inner sum 2 and the outer sum 3.
        for (const NodePtr& c : children) n->depth = std::max(n->depth, c->depth + 1);
        n->children = std::move(children);
        if (n->depth > kMaxExpressionDepth)
            return fail(QStringLiteral("zu tief verschachtelt (mehr als %1 Ebenen)").arg(kMaxExpressionDepth));
        return n;
    }

    NodePtr makeBinary(NodeKind kind, NodePtr l, NodePtr r, BinaryOp op = BinaryOp::Add) {
        // Filled by push_back because a braced list would copy its elements, which unique_ptr does
        // not allow.
        std::vector<NodePtr> c;
        c.push_back(std::move(l));
        c.push_back(std::move(r));
        return make(kind, std::move(c), op);
    }

    // Entry point for a whole expression, a parenthesised one and each written argument of a call,
    // so nesting of these is counted here. Each further .OR. takes the tree so far as its left
    // side, which makes the operator left-associative.
    NodePtr parseOr() {
        if (!enter()) return nullptr;
        NodePtr l = parseAnd();
        while (l && peek().kind == Tok::Or) {
            next();
            NodePtr r = parseAnd();
            if (!r) return nullptr;
            l = makeBinary(NodeKind::Or, std::move(l), std::move(r));
        }
        leave();
        return l;
    }

    NodePtr parseAnd() {
        NodePtr l = parseNot();
        while (l && peek().kind == Tok::And) {
            next();
            NodePtr r = parseNot();
            if (!r) return nullptr;
            l = makeBinary(NodeKind::And, std::move(l), std::move(r));
        }
        return l;
    }

    // .NOT. takes a whole comparison as its operand: "! ANZAHL = 42" negates the result of the
    // comparison. As the levels below do not know the operator, "1 = .NOT. .T." fails unless the
    // right side is in parentheses.
    NodePtr parseNot() {
        if (peek().kind != Tok::Not) return parseComparison();
        next();
        if (!enter()) return nullptr;
        NodePtr operand = parseNot();
        leave();
        if (!operand) return nullptr;
        std::vector<NodePtr> c;
        c.push_back(std::move(operand));
        return make(NodeKind::Not, std::move(c));
    }

    // Translates the current token without consuming it. If it returns false, *op is left as it
    // was, so parseComparison() may read its uninitialised op only after true.
    bool comparisonOp(BinaryOp* op) const {
        if (peek().kind != Tok::Op) return false;
        const QString& s = peek().text;
        if (s == QLatin1String("="))
            *op = BinaryOp::Equal;
        else if (s == QLatin1String("=="))
            *op = BinaryOp::ExactEqual;
        else if (s == QLatin1String("<>") || s == QLatin1String("#") || s == QLatin1String("!="))
            *op = BinaryOp::NotEqual;
        else if (s == QLatin1String("<"))
            *op = BinaryOp::Less;
        else if (s == QLatin1String("<="))
            *op = BinaryOp::LessEqual;
        else if (s == QLatin1String(">"))
            *op = BinaryOp::Greater;
        else if (s == QLatin1String(">="))
            *op = BinaryOp::GreaterEqual;
        else if (s == QLatin1String("$"))
            *op = BinaryOp::Contains;
        else
            return false;
        return true;
    }

    // Comparisons can be chained and group from the left: "1 < 2 = .T." compares the result of 1 <
    // 2 with .T.
    NodePtr parseComparison() {
        NodePtr l = parseAdditive();
        BinaryOp op;
        while (l && comparisonOp(&op)) {
            next();
            NodePtr r = parseAdditive();
            if (!r) return nullptr;
            l = makeBinary(NodeKind::Binary, std::move(l), std::move(r), op);
        }
        return l;
    }

    // Grouping from the left matters for minus: 1 - 2 - 3 is (1 - 2) - 3 = -4, whereas grouping
    // from the right would give 2.
    NodePtr parseAdditive() {
        NodePtr l = parseMultiplicative();
        while (l && (isOp("+") || isOp("-"))) {
            const BinaryOp op = next().text == QLatin1String("+") ? BinaryOp::Add : BinaryOp::Sub;
            NodePtr r = parseMultiplicative();
            if (!r) return nullptr;
            l = makeBinary(NodeKind::Binary, std::move(l), std::move(r), op);
        }
        return l;
    }

    NodePtr parseMultiplicative() {
        // Operands come from parseUnary(), so a sign may follow the operator directly, as in "2 *
        // -BETRAG".
        NodePtr l = parseUnary();
        while (l && (isOp("*") || isOp("/") || isOp("%"))) {
            const QString s = next().text;
            const BinaryOp op =
                s == QLatin1String("*") ? BinaryOp::Mul : (s == QLatin1String("/") ? BinaryOp::Div : BinaryOp::Mod);
            NodePtr r = parseUnary();
            if (!r) return nullptr;
            l = makeBinary(NodeKind::Binary, std::move(l), std::move(r), op);
        }
        return l;
    }

    // Signs bind looser than the power operator: "-2 ^ 2" is -(2 ^ 2).
    NodePtr parseUnary() {
        if (isOp("-") || isOp("+")) {
            const bool negate = next().text == QLatin1String("-");
            // A plus sign leaves no node behind, so for a long run of them the depth check in
            // make() would see nothing; this count is what stops the recursion.
            if (!enter()) return nullptr;
            NodePtr operand = parseUnary();
            leave();
            if (!operand || !negate) return operand;
            std::vector<NodePtr> c;
            c.push_back(std::move(operand));
            return make(NodeKind::Negate, std::move(c));
        }
        return parsePower();
    }

    NodePtr parsePower() {
        NodePtr base = parsePrimary();
        // An if and not a loop: further powers are consumed by the exponent, which passes through
        // parseUnary() and back into this method. The same path allows a signed exponent, as in "2
        // ** -1".
        if (base && (isOp("^") || isOp("**"))) {
            next();
            if (!enter()) return nullptr;
            NodePtr exponent = parseUnary();  // right-associative: 2^3^2 is 2^(3^2)
            leave();
            if (!exponent) return nullptr;
            return makeBinary(NodeKind::Binary, std::move(base), std::move(exponent), BinaryOp::Pow);
        }
        return base;
    }

    NodePtr constant(Value v) {
        auto n = std::make_unique<Node>();
        n->kind = NodeKind::Constant;
        n->constant = std::move(v);
        return n;
    }

    NodePtr parsePrimary() {
        // Refers to current_, so it is used only until the first next(); after that the branches
        // call peek() again.
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Number:
        case Tok::String:
        case Tok::Logical: return constant(next().literal);
        case Tok::LParen: {
            next();
            NodePtr inner = parseOr();
            if (!inner) return nullptr;
            if (peek().kind != Tok::RParen)
                return fail(QStringLiteral("\")\" erwartet an Stelle %1").arg(peek().pos + 1));
            next();
            // Parentheses get no node of their own. They show only in the shape of the tree, so
            // STR((BETRAG)) is treated like STR(BETRAG).
            return inner;
        }
        case Tok::Ident: return parseName();
        default:
            return fail(QStringLiteral("unerwartetes %1 an Stelle %2").arg(describe(t), QString::number(t.pos + 1)));
        }
    }

    // The token after the name decides: "(" makes it a call, "->" makes it an alias, and anything
    // else leaves it a field name.
    NodePtr parseName() {
        const Token name = next();
        if (peek().kind == Tok::LParen) return parseCall(name);
        QString fieldName = name.text;
        if (peek().kind == Tok::Arrow) {  // ALIAS->FIELD: the alias is the table's own
            next();
            if (peek().kind != Tok::Ident)
                return fail(QStringLiteral("Feldname erwartet an Stelle %1").arg(peek().pos + 1));
            // The alias is dropped without a check, so X->ORT and FIELD->ORT bind to the same
            // field.
            fieldName = next().text;
        }
        const int index = fields_.fieldIndex(fieldName);
        if (index < 0) return fail(QStringLiteral("unbekanntes Feld %1").arg(fieldName));
        auto n = std::make_unique<Node>();
        n->kind = NodeKind::Field;
        n->field = index;
        n->name = fieldName;
        return n;
    }

    // Reads the arguments, then resolves the function. Arguments are parsed first, so an error
    // inside them is reported before an unknown function name or a wrong count.
    NodePtr parseCall(const Token& name) {
        next();  // (
        std::vector<NodePtr> args;
        // Separates "DATE()" with no arguments from a list with an omitted one; in the loop an
        // immediate ")" would count as one nil argument.
        if (peek().kind != Tok::RParen) {
            while (true) {
                // A comma or ")" where an argument should start stands for a nil constant, which
                // counts as an argument. "STR(3.14159,, 2)" gives 3.14159, nil and 2, and the
                // trailing comma in "PADR(NAME, 5,)" adds a third one.
                if (peek().kind == Tok::Comma || peek().kind == Tok::RParen) {
                    args.push_back(constant(Value()));  // an omitted argument
                } else {
                    NodePtr a = parseOr();
                    if (!a) return nullptr;
                    args.push_back(std::move(a));
                }
                if (peek().kind == Tok::Comma) {
                    next();
                    continue;
                }
                break;
            }
        }
        if (peek().kind != Tok::RParen) return fail(QStringLiteral("\")\" erwartet an Stelle %1").arg(peek().pos + 1));
        next();

        const int argc = static_cast<int>(args.size());
        // Both spellings become a node kind of their own and are not looked up in the registry.
        if (name.text == QLatin1String("IIF") || name.text == QLatin1String("IF")) {
            if (argc != 3) return fail(QStringLiteral("IIF erwartet 3 Argumente, nicht %1").arg(argc));
            NodePtr n = make(NodeKind::Iif, std::move(args));
            if (n) n->name = QStringLiteral("IIF");
            return n;
        }
        const FunctionSpec* fnDef = functions_.find(name.text);
        // The spec's name can differ from the one written: SUBS is found as SUBSTR. The code below
        // therefore uses fnDef->name for messages, the STR test and the node.
        if (!fnDef) return fail(QStringLiteral("unbekannte Funktion %1()").arg(name.text));
        if (argc < fnDef->minArgs || argc > fnDef->maxArgs) {
            const QString expected = fnDef->minArgs == fnDef->maxArgs
                                         ? QString::number(fnDef->minArgs)
                                         : QStringLiteral("%1 bis %2").arg(fnDef->minArgs).arg(fnDef->maxArgs);
            return fail(QStringLiteral("%1() erwartet %2 Argumente, nicht %3")
                            .arg(fnDef->name, expected, QString::number(argc)));
        }
        // STR of a bare numeric field takes the field's width and decimals.
        if (fnDef->name == QLatin1String("STR") && argc == 1 && args[0]->kind == NodeKind::Field) {
            const FieldInfo f = fields_.fieldInfo(args[0]->field);
            const QChar type = f.type.toUpper();
            if (type == QLatin1Char('N') || type == QLatin1Char('F')) {
                args.push_back(constant(Value::number(f.width, 0)));
                args.push_back(constant(Value::number(f.decimals, 0)));
            }
        }
        NodePtr n = make(NodeKind::Call, std::move(args));
        if (!n) return nullptr;
        // The node gets its own copy of the spec and so does not point into the registry.
        n->function = *fnDef;
        n->name = fnDef->name;
        return n;
    }

    Lexer lexer_;
    Token current_;
    QString lexError_;
    // Both references are used during parsing alone; the tree keeps field indexes and copied specs
    // instead.
    const RecordContext& fields_;
    const FunctionRegistry& functions_;
    // Open recursion steps, counted by enter() and leave(). This is separate from Node::depth,
    // since parentheses and plus signs recurse without adding a level to the tree.
    int nesting_ = 0;
    QString error_;
};

}  // namespace

int toIntArg(double x) {
    // NaN and out-of-range values must be dealt with before the cast, whose result would be
    // undefined for them. NaN needs its own test because both comparisons below are false for it.
    if (std::isnan(x)) return 0;
    if (x > 2147483647.0) return 2147483647;
    // The lower bound is one above the smallest int, so a result can be negated without overflow.
    if (x < -2147483647.0) return -2147483647;
    return static_cast<int>(x);
}

platform::Result<std::shared_ptr<Node>> parse(const QString& text, const RecordContext& fields,
                                              const FunctionRegistry& functions) {
    Parser parser(text, fields, functions);
    // Asked first so that blank text gets a message of its own; parseAll() would report an
    // unexpected end at place 1.
    if (parser.isEmpty()) return platform::Status::failure(QStringLiteral("der Ausdruck ist leer"));
    NodePtr root = parser.parseAll();
    if (!root) return platform::Status::failure(parser.error());
    return std::shared_ptr<Node>(std::move(root));
}

}  // namespace platform::xbase::expr
