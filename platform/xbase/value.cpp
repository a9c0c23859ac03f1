/*
 * Builds, reads, prints and compares a value whose type is chosen at run time. Constructors and
 * factories set a type tag and fill the one field that belongs to it; the readers check that tag
 * first and fall back to a neutral result instead of failing. Comparison runs in layers:
 * valuesEqual settles nil, symbols, arrays and objects itself and passes the other types to
 * compareValues, while operator== sits on top and turns a failure into false. Copies of an array
 * or object value point at the same contents, so a change through one shows in the others.
 */
#include "platform/xbase/value.h"

#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace platform::xbase {

ValueObject::~ValueObject() = default;

Value::Value(const QString& text) : type_(ValueType::Text), text_(text) {}
// Without this overload a string literal would become a logical, because C++ prefers the built-in
// pointer-to-bool conversion over building a QString.
Value::Value(const char* utf8Text) : type_(ValueType::Text), text_(QString::fromUtf8(utf8Text)) {}
Value::Value(int number) : type_(ValueType::Number), number_(number) {}
// Whole numbers beyond 2^53 in magnitude may be rounded, since the number is held as a double.
Value::Value(qint64 number) : type_(ValueType::Number), number_(static_cast<double>(number)) {}

Value::Value(double number) : type_(ValueType::Number), number_(number) {
    // Infinity and NaN have no decimal digits to count, so decimals_ stays 0.
    if (!std::isfinite(number)) return;
    const QString shortest = QString::number(number, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = shortest.indexOf(QLatin1Char('.'));
    // Counts the digits after the point: 12.5 gives "12.5", size 4 and dot 2, so 1 decimal. One
    // third has more than nine digits and is capped at 9; number_ itself keeps full precision.
    if (dot >= 0) decimals_ = static_cast<int>(std::min<qsizetype>(shortest.size() - dot - 1, 9));
}

Value::Value(bool logical) : type_(ValueType::Logical), logical_(logical) {}
Value::Value(const QDate& date) : type_(ValueType::Date), date_(date.isValid() ? date : QDate()) {}

Value Value::text(QString text) {
    Value v;
    v.type_ = ValueType::Text;
    v.text_ = std::move(text);
    return v;
}

Value Value::number(double number, int decimals) {
    Value v;
    v.type_ = ValueType::Number;
    v.number_ = number;
    // Only the decimals are limited, and the number is not rounded to them: 0.125 with 2 decimals
    // still holds 0.125.
    v.decimals_ = std::clamp(decimals, 0, 15);
    return v;
}

Value Value::date(const QDate& date) { return Value(date); }
Value Value::logical(bool logical) { return Value(logical); }

Value Value::symbol(QString name) {
    Value v;
    v.type_ = ValueType::Symbol;
    v.text_ = std::move(name);
    return v;
}

Value Value::array(std::vector<Value> items) {
    Value v;
    v.type_ = ValueType::Array;
    // Copying a Value copies this pointer and not the vector, which is what makes copies share
    // their elements.
    v.items_ = std::make_shared<std::vector<Value>>(std::move(items));
    return v;
}

Value Value::object(std::shared_ptr<ValueObject> object) {
    Value v;
    v.type_ = ValueType::Object;
    v.object_ = std::move(object);
    return v;
}

const QString& Value::textValue() const {
    // A reference is returned, so the fallback needs an object that outlives the call.
    static const QString empty;
    return (type_ == ValueType::Text || type_ == ValueType::Symbol) ? text_ : empty;
}

double Value::numberValue() const { return type_ == ValueType::Number ? number_ : 0.0; }
int Value::decimals() const { return type_ == ValueType::Number ? decimals_ : 0; }
QDate Value::dateValue() const { return type_ == ValueType::Date ? date_ : QDate(); }
bool Value::logicalValue() const { return type_ == ValueType::Logical && logical_; }

const std::vector<Value>& Value::items() const {
    static const std::vector<Value> empty;
    return (type_ == ValueType::Array && items_) ? *items_ : empty;
}

std::vector<Value>& Value::items() {
    if (type_ != ValueType::Array) {
        // Writes to this list never reach the value. It is one list per thread, emptied on each
        // such call, so a reference kept from an earlier call sees its contents vanish.
        static thread_local std::vector<Value> scratch;
        scratch.clear();
        return scratch;
    }
    // A moved-from array value keeps its type but loses its list, so one is created before
    // dereferencing.
    if (!items_) items_ = std::make_shared<std::vector<Value>>();
    return *items_;
}

std::shared_ptr<ValueObject> Value::objectValue() const { return type_ == ValueType::Object ? object_ : nullptr; }

QString Value::typeLetter() const {
    switch (type_) {
    case ValueType::Nil: return QStringLiteral("U");
    case ValueType::Text: return QStringLiteral("C");
    case ValueType::Number: return QStringLiteral("N");
    case ValueType::Date: return QStringLiteral("D");
    case ValueType::Logical: return QStringLiteral("L");
    case ValueType::Symbol: return QStringLiteral("S");
    case ValueType::Array: return QStringLiteral("A");
    case ValueType::Object: return QStringLiteral("O");
    }
    return QStringLiteral("U");
}

QString Value::toDisplayText() const {
    switch (type_) {
    case ValueType::Nil: return QStringLiteral("NIL");
    case ValueType::Text:
    case ValueType::Symbol: return text_;
    case ValueType::Number: return NTrim(*this);
    case ValueType::Date: return DToC(date_);
    case ValueType::Logical: return logical_ ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case ValueType::Array: return QStringLiteral("{...}");
    case ValueType::Object: return object_ ? object_->className() : QStringLiteral("NIL");
    }
    return {};
}

namespace {

int threeWay(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compareTexts(const QString& left, const QString& right, bool exact) {
    // Only the left text is ever cut, so the operands are not interchangeable: "Meier" against
    // "Mei" gives 0, but "Mei" against "Meier" is compared in full.
    if (!exact && right.size() < left.size()) return compareWindows1252(QStringView(left).left(right.size()), right);
    return compareWindows1252(left, right);
}

QString typeConflict(const Value& a, const Value& b) {
    return QStringLiteral("Typkonflikt beim Vergleich (%1 mit %2)").arg(a.typeLetter(), b.typeLetter());
}

}  // namespace

platform::Result<int> compareValues(const Value& left, const Value& right, bool exact) {
    if (left.type() != right.type()) return platform::Result<int>::failure(typeConflict(left, right));
    switch (left.type()) {
    case ValueType::Text: return compareTexts(left.textValue(), right.textValue(), exact);
    case ValueType::Number: return threeWay(left.numberValue(), right.numberValue());
    case ValueType::Date: {
        const QDate a = left.dateValue(), b = right.dateValue();
        // An empty date counts as 0 and a real one as 1, so empty against real gives -1 and two
        // empty dates give 0.
        if (!a.isValid() || !b.isValid()) return threeWay(a.isValid() ? 1 : 0, b.isValid() ? 1 : 0);
        return threeWay(double(a.toJulianDay()), double(b.toJulianDay()));
    }
    case ValueType::Logical: return threeWay(left.logicalValue() ? 1 : 0, right.logicalValue() ? 1 : 0);
    // Nil, symbols, arrays and objects end here even when both sides have the same type, so
    // valuesEqual must deal with them before it calls this function.
    default:
        return platform::Result<int>::failure(
            QStringLiteral("Werte des Typs %1 lassen sich nicht ordnen").arg(left.typeLetter()));
    }
}

platform::Result<bool> valuesEqual(const Value& left, const Value& right, bool exact) {
    // Must come before the type check, which would otherwise report nil against a text as a
    // conflict instead of false.
    if (left.isNil() || right.isNil()) return left.isNil() && right.isNil();
    if (left.type() != right.type()) return platform::Result<bool>::failure(typeConflict(left, right));
    switch (left.type()) {
    case ValueType::Symbol: return left.textValue().compare(right.textValue(), Qt::CaseInsensitive) == 0;
    // Compares the addresses of the element lists: copies of one array are equal, two separately
    // built arrays with the same elements are not.
    case ValueType::Array: return &left.items() == &right.items();
    case ValueType::Object: return left.objectValue() == right.objectValue();
    default: break;
    }
    const platform::Result<int> c = compareValues(left, right, exact);
    if (auto failed = c.failure()) return *failed;
    return *c == 0;
}

// Never reports a type conflict; different types are simply unequal. Symbols still ignore case
// here, and 1.5 with one decimal equals 1.5 with two, so a hash used alongside this must ignore
// both differences.
bool operator==(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    if (a.isText()) return a.textValue() == b.textValue();
    const platform::Result<bool> eq = valuesEqual(a, b, true);
    return eq.ok() && *eq;
}

// GoogleTest finds this function by its name and the argument's namespace. Value(12.5) prints as
// N:12.5/1; the part after the slash shows the decimals, which operator== does not compare.
void PrintTo(const Value& value, std::ostream* os) {
    *os << value.typeLetter().toStdString() << ':';
    if (value.isText())
        *os << '"' << value.textValue().toStdString() << '"';
    else if (value.isNumber())
        *os << value.numberValue() << '/' << value.decimals();
    else
        *os << value.toDisplayText().toStdString();
}

}  // namespace platform::xbase
