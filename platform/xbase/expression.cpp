#include "platform/xbase/expression.h"

#include "platform/xbase/expr_node.h"
#include "platform/xbase/functions.h"

#include <algorithm>
#include <cmath>

namespace platform::xbase {

using expr::BinaryOp;
using expr::Node;
using expr::NodeKind;

RecordContext::~RecordContext() = default;

Value blankFieldValue(const FieldInfo& field) {
    switch (field.type.toUpper().unicode()) {
    case 'N':
    case 'F': return Value::number(0.0, field.decimals);
    case 'D': return Value::emptyDate();
    case 'L': return Value(false);
    case 'M': return Value::text(QString());
    default: return Value::text(QString(std::clamp(field.width, 0, kMaxTextLength), QLatin1Char(' ')));
    }
}

// --- MemoryRecord ------------------------------------------------------------------------

MemoryRecord::MemoryRecord(std::vector<FieldInfo> fields) : fields_(std::move(fields)) {
    values_.reserve(fields_.size());
    for (const FieldInfo& f : fields_) values_.push_back(blankFieldValue(f));
}

bool MemoryRecord::setValue(const QString& name, Value value) {
    const int i = fieldIndex(name);
    if (i < 0) return false;
    setValue(i, std::move(value));
    return true;
}

void MemoryRecord::setValue(int index, Value value) {
    if (index >= 0 && index < static_cast<int>(values_.size())) values_[index] = std::move(value);
}

int MemoryRecord::fieldIndex(const QString& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

FieldInfo MemoryRecord::fieldInfo(int index) const {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return {};
    return fields_[index];
}

platform::Result<Value> MemoryRecord::fieldValue(int index) const {
    if (index < 0 || index >= static_cast<int>(values_.size()))
        return platform::Result<Value>::failure(QStringLiteral("Feld Nr. %1 gibt es nicht").arg(index + 1));
    return values_[index];
}

// --- FunctionRegistry --------------------------------------------------------------------

FunctionRegistry& FunctionRegistry::standard() {
    static FunctionRegistry* registry = [] {
        auto* r = new FunctionRegistry;
        expr::addStandardFunctions(*r);
        return r;
    }();
    return *registry;
}

void FunctionRegistry::add(FunctionSpec fnDef) {
    fnDef.name = fnDef.name.toUpper();
    for (FunctionSpec& f : functions_) {
        if (f.name == fnDef.name) {
            f = std::move(fnDef);
            return;
        }
    }
    functions_.push_back(std::move(fnDef));
}

const FunctionSpec* FunctionRegistry::find(const QString& name) const {
    const QString upper = name.toUpper();
    for (const FunctionSpec& f : functions_)
        if (f.name == upper) return &f;
    if (upper.size() < 4) return nullptr;
    const FunctionSpec* found = nullptr;
    for (const FunctionSpec& f : functions_) {
        if (f.name.startsWith(upper)) {
            if (found) return nullptr;  // ambiguous
            found = &f;
        }
    }
    return found;
}

QString expr::operatorText(BinaryOp op) {
    switch (op) {
    case BinaryOp::Add: return QStringLiteral("+");
    case BinaryOp::Sub: return QStringLiteral("-");
    case BinaryOp::Mul: return QStringLiteral("*");
    case BinaryOp::Div: return QStringLiteral("/");
    case BinaryOp::Mod: return QStringLiteral("%");
    case BinaryOp::Pow: return QStringLiteral("^");
    case BinaryOp::Equal: return QStringLiteral("=");
    case BinaryOp::ExactEqual: return QStringLiteral("==");
    case BinaryOp::NotEqual: return QStringLiteral("<>");
    case BinaryOp::Less: return QStringLiteral("<");
    case BinaryOp::LessEqual: return QStringLiteral("<=");
    case BinaryOp::Greater: return QStringLiteral(">");
    case BinaryOp::GreaterEqual: return QStringLiteral(">=");
    case BinaryOp::Contains: return QStringLiteral("$");
    }
    return {};
}

// --- Evaluation --------------------------------------------------------------------------

namespace {

using ValueResult = platform::Result<Value>;

ValueResult failure(const QString& message) { return ValueResult::failure(message); }

ValueResult typeConflict(BinaryOp op, const Value& l, const Value& r) {
    return failure(
        QStringLiteral("Typkonflikt bei %1 (%2 und %3)").arg(operatorText(op), l.typeLetter(), r.typeLetter()));
}

ValueResult checkedNumber(double x, int decimals) {
    if (!std::isfinite(x)) return failure(QStringLiteral("numerischer Überlauf"));
    return Value::number(x, decimals);
}

ValueResult checkedDate(qint64 julianDay) {
    const QDate d = QDate::fromJulianDay(julianDay);
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return failure(QStringLiteral("Datum außerhalb des gültigen Bereichs"));
    return Value(d);
}

// Decimals of a quotient or power: integral results of integral operands stay integral,
// otherwise at least two places as the runtime's default.
int inexactDecimals(double result, const Value& l, const Value& r) {
    const int d = std::max(l.decimals(), r.decimals());
    if (d == 0 && result == std::trunc(result)) return 0;
    return std::max(d, 2);
}

// On the blank record of a compile only the types matter: a division by the blank 0, an
// overflow or a date out of range there gives the neutral value of the type instead of an error
// (BETRAG / ANZAHL is a valid key expression).
ValueResult arithmetic(BinaryOp op, const Value& l, const Value& r, bool blank) {
    if (l.isNumber() && r.isNumber()) {
        const double a = l.numberValue(), b = r.numberValue();
        const auto number = [blank](double x, int decimals) {
            return blank && !std::isfinite(x) ? Value::number(0, decimals) : checkedNumber(x, decimals);
        };
        switch (op) {
        case BinaryOp::Add: return number(a + b, std::max(l.decimals(), r.decimals()));
        case BinaryOp::Sub: return number(a - b, std::max(l.decimals(), r.decimals()));
        case BinaryOp::Mul: return number(a * b, l.decimals() + r.decimals());
        case BinaryOp::Div:
            if (b == 0.0)
                return blank ? Value::number(0, std::max({l.decimals(), r.decimals(), 2}))
                             : failure(QStringLiteral("Division durch Null"));
            return number(a / b, inexactDecimals(a / b, l, r));
        case BinaryOp::Mod:
            if (b == 0.0)
                return blank ? Value::number(0, std::max(l.decimals(), r.decimals()))
                             : failure(QStringLiteral("Division durch Null"));
            return number(std::fmod(a, b), std::max(l.decimals(), r.decimals()));
        case BinaryOp::Pow: {
            const double p = std::pow(a, b);
            return number(p, inexactDecimals(p, l, r));
        }
        default: break;
        }
    }
    if (l.isText() && r.isText()) {
        if (op == BinaryOp::Add) {
            if (l.textValue().size() + r.textValue().size() > kMaxTextLength)
                return failure(QStringLiteral("Zeichenkette zu lang"));
            return Value::text(l.textValue() + r.textValue());
        }
        if (op == BinaryOp::Sub) {
            if (l.textValue().size() + r.textValue().size() > kMaxTextLength)
                return failure(QStringLiteral("Zeichenkette zu lang"));
            const QString left = Trim(l.textValue());
            return Value::text(left + r.textValue() + QString(l.textValue().size() - left.size(), QLatin1Char(' ')));
        }
    }
    if (op == BinaryOp::Add || op == BinaryOp::Sub) {
        const Value* date = l.isDate() ? &l : (r.isDate() && op == BinaryOp::Add ? &r : nullptr);
        const Value* days = date == &l ? &r : &l;
        if (date && days->isNumber()) {
            if (!date->dateValue().isValid()) return Value::emptyDate();
            const double n = days->numberValue();
            ValueResult d = (!std::isfinite(n) || std::fabs(n) > 1e7)
                                ? failure(QStringLiteral("Datum außerhalb des gültigen Bereichs"))
                                : checkedDate(date->dateValue().toJulianDay() +
                                              (op == BinaryOp::Add ? 1 : -1) * static_cast<qint64>(std::trunc(n)));
            if (!d.ok() && blank) return Value::emptyDate();
            return d;
        }
        if (op == BinaryOp::Sub && l.isDate() && r.isDate()) {
            if (!l.dateValue().isValid() || !r.dateValue().isValid()) return Value::number(0, 0);
            return Value::number(double(l.dateValue().toJulianDay() - r.dateValue().toJulianDay()), 0);
        }
    }
    return typeConflict(op, l, r);
}

ValueResult comparison(BinaryOp op, const Value& l, const Value& r) {
    switch (op) {
    case BinaryOp::Equal:
    case BinaryOp::ExactEqual:
    case BinaryOp::NotEqual: {
        const platform::Result<bool> eq = valuesEqual(l, r, op == BinaryOp::ExactEqual);
        if (!eq.ok()) return typeConflict(op, l, r);
        return Value(op == BinaryOp::NotEqual ? !*eq : *eq);
    }
    case BinaryOp::Contains:
        if (!l.isText() || !r.isText()) return typeConflict(op, l, r);
        return Value(!l.textValue().isEmpty() && r.textValue().contains(l.textValue()));
    default: break;
    }
    const platform::Result<int> c = compareValues(l, r, false);
    if (!c.ok()) return typeConflict(op, l, r);
    switch (op) {
    case BinaryOp::Less: return Value(*c < 0);
    case BinaryOp::LessEqual: return Value(*c <= 0);
    case BinaryOp::Greater: return Value(*c > 0);
    default: return Value(*c >= 0);
    }
}

// The type with its article, as the object of "erwartet".
QString typeName(QChar letter) {
    switch (letter.unicode()) {
    case 'C': return QStringLiteral("eine Zeichenkette");
    case 'N': return QStringLiteral("eine Zahl");
    case 'D': return QStringLiteral("ein Datum");
    case 'L': return QStringLiteral("einen logischen Wert");
    default: return QStringLiteral("einen Wert");
    }
}

ValueResult call(const Node& n, const std::vector<Value>& args, const RecordContext& record) {
    const FunctionSpec& f = n.function;
    for (size_t i = 0; i < args.size(); ++i) {
        const QChar want = static_cast<qsizetype>(i) < f.argTypes.size() ? f.argTypes.at(i) : QLatin1Char('X');
        if (want == QLatin1Char('X')) continue;
        if (args[i].isNil() && static_cast<int>(i) >= f.minArgs) continue;
        if (args[i].typeLetter().at(0) != want)
            return failure(
                QStringLiteral("%1() erwartet als Argument %2 %3").arg(f.name, QString::number(i + 1), typeName(want)));
    }
    if (!f.impl) return failure(QStringLiteral("%1() ist nicht verfügbar").arg(f.name));
    ValueResult r = f.impl(args, record);
    if (!r.ok()) return failure(QStringLiteral("%1(): %2").arg(f.name, r.message()));
    return r;
}

// `blank`: the evaluation on the blank record of a compile, which checks the types of every
// branch (both sides of .AND./.OR., all three arguments of IIF) and forgives what only the data
// decide (see arithmetic()).
ValueResult evaluateNode(const Node& n, const RecordContext& record, bool blank) {
    switch (n.kind) {
    case NodeKind::Constant: return n.constant;
    case NodeKind::Field: {
        ValueResult v = record.fieldValue(n.field);
        if (!v.ok()) return failure(QStringLiteral("Feld %1: %2").arg(n.name, v.message()));
        return v;
    }
    case NodeKind::Call: {
        std::vector<Value> args;
        args.reserve(n.children.size());
        for (const auto& c : n.children) {
            ValueResult a = evaluateNode(*c, record, blank);
            if (!a.ok()) return a;
            args.push_back(std::move(a).value());
        }
        return call(n, args, record);
    }
    case NodeKind::Iif: {
        const ValueResult cond = evaluateNode(*n.children[0], record, blank);
        if (!cond.ok()) return cond;
        if (!cond->isLogical()) return failure(QStringLiteral("IIF() erwartet als Bedingung einen logischen Wert"));
        const size_t taken = cond->logicalValue() ? 1 : 2;
        if (blank) {
            const ValueResult other = evaluateNode(*n.children[3 - taken], record, blank);
            if (!other.ok()) return other;
        }
        return evaluateNode(*n.children[taken], record, blank);
    }
    case NodeKind::Negate: {
        const ValueResult v = evaluateNode(*n.children[0], record, blank);
        if (!v.ok()) return v;
        if (!v->isNumber()) return failure(QStringLiteral("Typkonflikt beim Vorzeichen (%1)").arg(v->typeLetter()));
        return Value::number(-v->numberValue(), v->decimals());
    }
    case NodeKind::Not: {
        const ValueResult v = evaluateNode(*n.children[0], record, blank);
        if (!v.ok()) return v;
        if (!v->isLogical()) return failure(QStringLiteral("Typkonflikt bei .NOT. (%1)").arg(v->typeLetter()));
        return Value(!v->logicalValue());
    }
    case NodeKind::And:
    case NodeKind::Or: {
        const bool isAnd = n.kind == NodeKind::And;
        const QString name = isAnd ? QStringLiteral(".AND.") : QStringLiteral(".OR.");
        const ValueResult l = evaluateNode(*n.children[0], record, blank);
        if (!l.ok()) return l;
        if (!l->isLogical()) return failure(QStringLiteral("Typkonflikt bei %1 (%2)").arg(name, l->typeLetter()));
        if (l->logicalValue() != isAnd && !blank) return *l;  // decided by the left side
        const ValueResult r = evaluateNode(*n.children[1], record, blank);
        if (!r.ok()) return r;
        if (!r->isLogical()) return failure(QStringLiteral("Typkonflikt bei %1 (%2)").arg(name, r->typeLetter()));
        return l->logicalValue() != isAnd ? *l : *r;
    }
    case NodeKind::Binary: {
        const ValueResult l = evaluateNode(*n.children[0], record, blank);
        if (!l.ok()) return l;
        const ValueResult r = evaluateNode(*n.children[1], record, blank);
        if (!r.ok()) return r;
        switch (n.op) {
        case BinaryOp::Add:
        case BinaryOp::Sub:
        case BinaryOp::Mul:
        case BinaryOp::Div:
        case BinaryOp::Mod:
        case BinaryOp::Pow: return arithmetic(n.op, *l, *r, blank);
        default: return comparison(n.op, *l, *r);
        }
    }
    }
    return failure(QStringLiteral("interner Fehler"));
}

// The expression as a message quotes it: long texts are cut.
QString quoted(const QString& text) {
    const QString t = text.size() > 200 ? text.left(200) + QStringLiteral("...") : text;
    return QStringLiteral("\"%1\"").arg(t);
}

}  // namespace

// --- Expression --------------------------------------------------------------------------

struct Expression::Compiled {
    QString text;
    std::shared_ptr<Node> root;
    ValueType type = ValueType::Nil;
    int length = 0;
    int decimals = 0;
    std::vector<int> fields;
};

namespace {
void collectFields(const Node& n, std::vector<int>* out) {
    if (n.kind == NodeKind::Field) out->push_back(n.field);
    for (const auto& c : n.children) collectFields(*c, out);
}
}  // namespace

Expression::Expression() = default;

platform::Result<Expression> Expression::compile(const QString& text, const RecordContext& blankRecord,
                                                 const FunctionRegistry& functions) {
    platform::Result<std::shared_ptr<Node>> root = expr::parse(text, blankRecord, functions);
    if (!root.ok())
        return platform::Status::failure(
            QStringLiteral("Der Ausdruck %1 ist fehlerhaft: %2.").arg(quoted(text), root.message()));
    auto compiled = std::make_shared<Compiled>();
    compiled->text = text;
    compiled->root = std::move(root).value();
    const ValueResult blank = evaluateNode(*compiled->root, blankRecord, true);
    if (!blank.ok())
        return platform::Status::failure(
            QStringLiteral("Der Ausdruck %1 ist fehlerhaft: %2.").arg(quoted(text), blank.message()));
    compiled->type = blank->type();
    if (blank->isText()) compiled->length = static_cast<int>(blank->textValue().size());
    if (blank->isNumber()) compiled->decimals = blank->decimals();
    collectFields(*compiled->root, &compiled->fields);
    std::sort(compiled->fields.begin(), compiled->fields.end());
    compiled->fields.erase(std::unique(compiled->fields.begin(), compiled->fields.end()), compiled->fields.end());
    Expression e;
    e.d_ = std::move(compiled);
    return e;
}

bool Expression::isValid() const { return d_ != nullptr; }

const QString& Expression::text() const {
    static const QString empty;
    return d_ ? d_->text : empty;
}

platform::Result<Value> Expression::evaluate(const RecordContext& record) const {
    if (!d_) return failure(QStringLiteral("Es ist kein Ausdruck übersetzt."));
    ValueResult v = evaluateNode(*d_->root, record, false);
    if (!v.ok())
        return failure(
            QStringLiteral("Der Ausdruck %1 lässt sich nicht auswerten: %2.").arg(quoted(d_->text), v.message()));
    return v;
}

platform::Result<bool> Expression::evaluateCondition(const RecordContext& record) const {
    const ValueResult v = evaluate(record);
    if (auto failed = v.failure()) return *failed;
    if (!v->isLogical())
        return platform::Result<bool>::failure(
            QStringLiteral("Der Ausdruck %1 ergibt keinen logischen Wert.").arg(quoted(d_->text)));
    return v->logicalValue();
}

ValueType Expression::resultType() const { return d_ ? d_->type : ValueType::Nil; }
int Expression::resultLength() const { return d_ ? d_->length : 0; }
int Expression::resultDecimals() const { return d_ ? d_->decimals : 0; }

const std::vector<int>& Expression::fieldIndexes() const {
    static const std::vector<int> none;
    return d_ ? d_->fields : none;
}

}  // namespace platform::xbase
