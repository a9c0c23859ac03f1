// The dynamically typed value of the xBase runtime.
//
// A Value is nil, a text, a number that carries its decimals, a date (possibly empty), a
// logical, a symbol, an array or an object. Field values, expression results, automation
// arguments and the function library all use it, so a number or a date prints the same way
// wherever it is printed.
//
// Values are cheap to copy. Arrays have reference semantics as in the xBase runtime: copies of
// an array value share the same elements.
#pragma once

#include "platform/base/result.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

namespace platform::xbase {

enum class ValueType { Nil, Text, Number, Date, Logical, Symbol, Array, Object };

// The base of what an object value refers to (a table, an automation object, ...).
class ValueObject {
public:
    virtual ~ValueObject();
    virtual QString className() const = 0;
};

class Value {
public:
    Value() = default;            // nil
    Value(const QString& text);   // NOLINT: implicit by design
    Value(const char* utf8Text);  // NOLINT
    Value(int number);            // NOLINT: no decimals
    Value(qint64 number);         // NOLINT: no decimals
    Value(double number);         // NOLINT: the decimals of its shortest text form (at most 9)
    Value(bool logical);          // NOLINT
    Value(const QDate& date);     // NOLINT: an invalid QDate is the empty date

    static Value nil() { return {}; }
    static Value text(QString text);
    // `decimals` is clamped to 0..15.
    static Value number(double number, int decimals);
    static Value date(const QDate& date);
    static Value emptyDate() { return date(QDate()); }
    static Value logical(bool logical);
    static Value symbol(QString name);
    static Value array(std::vector<Value> items = {});
    static Value object(std::shared_ptr<ValueObject> object);

    ValueType type() const { return type_; }
    bool isNil() const { return type_ == ValueType::Nil; }
    bool isText() const { return type_ == ValueType::Text; }
    bool isNumber() const { return type_ == ValueType::Number; }
    bool isDate() const { return type_ == ValueType::Date; }
    bool isLogical() const { return type_ == ValueType::Logical; }
    bool isSymbol() const { return type_ == ValueType::Symbol; }
    bool isArray() const { return type_ == ValueType::Array; }
    bool isObject() const { return type_ == ValueType::Object; }

    // The typed contents. Asking for another type than the value holds gives the neutral value
    // of the asked type (empty text, 0, empty date, false, no elements, null object).
    const QString& textValue() const;  // the text, or the symbol's name
    double numberValue() const;
    int decimals() const;     // of a number; 0 otherwise
    QDate dateValue() const;  // invalid for the empty date
    bool logicalValue() const;
    const std::vector<Value>& items() const;
    std::vector<Value>& items();  // shared by every copy of the array; a scratch list for other types
    std::shared_ptr<ValueObject> objectValue() const;

    // The xBase type letter: "U" nil, "C", "N", "D", "L", "S", "A", "O".
    QString typeLetter() const;

    // The conversion used where any value is shown as text: texts as they are, numbers like
    // NTrim, dates like DToC, logicals ".T."/".F.", nil "NIL", arrays "{...}", objects their class.
    QString toDisplayText() const;

private:
    ValueType type_ = ValueType::Nil;
    bool logical_ = false;
    int decimals_ = 0;
    double number_ = 0.0;
    QString text_;
    QDate date_;
    std::shared_ptr<std::vector<Value>> items_;
    std::shared_ptr<ValueObject> object_;
};

// The xBase comparisons. Texts compare character by character in Windows-1252 byte order.
//
// `exact` false is the `=` of the runtime (SET EXACT OFF): when the right text is shorter, only
// its length of the left text is compared, so "Meier" = "Mei" and every text = "". `exact` true
// is `==`: the texts must be identical, trailing blanks included.
// Numbers, dates (the empty date first), logicals (.F. before .T.) compare by value. Nil equals
// only nil. Values of different types are a type conflict.
//
// The three-way comparison behind <, <=, >, >=: negative, zero or positive; a failure for
// values that cannot be ordered (different types, nil, arrays, objects, symbols).
platform::Result<int> compareValues(const Value& left, const Value& right, bool exact = false);
// `=` (exact false) and `==` (exact true). A type conflict is a failure; nil against any value is
// a valid comparison that is true only for two nils. Arrays and objects are equal when they are
// the same instance.
platform::Result<bool> valuesEqual(const Value& left, const Value& right, bool exact);

// C++ equality for tests and containers: the same type and the same contents (`==` of the
// runtime, number decimals not compared).
bool operator==(const Value& a, const Value& b);
inline bool operator!=(const Value& a, const Value& b) { return !(a == b); }

// For test output.
void PrintTo(const Value& value, std::ostream* os);

}  // namespace platform::xbase
