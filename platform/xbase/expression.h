// The compiler and evaluator of xBase expressions: index keys, FOR conditions and filters.
//
// An expression is compiled once against the fields of a table and then evaluated for each
// record. Compiling binds every field name to its index, resolves every function in a
// FunctionRegistry and evaluates the expression once on a blank record, as FoxPro does, which
// fixes the result type and, for a text result, its length (the key length of an index).
//
// The language: field references (NAME, ALIAS->NAME, FIELD->NAME; the alias is not checked),
// texts in "", '' or [], numbers, the logicals .T. .F. .Y. .N., parentheses, + - * / % ^ **,
// text + (joins) and - (joins, moving the trailing blanks of the left text to the end),
// date ± number, date - date, the comparisons = == <> # != < <= > >= $, .AND. .OR. .NOT. !,
// and function calls. Names are case-insensitive; a function name may be shortened to four or
// more letters when that prefix names only one function.
//
// An expression that cannot be compiled (syntax error, unknown function or field, wrong
// argument count, a type conflict on the blank record, nesting deeper than kMaxExpressionDepth)
// gives a failure whose German text names the expression. Compiling and evaluating never throw,
// never loop and use bounded stack.
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/value.h"

#include <QChar>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform::xbase {

// Nesting of parentheses, calls and operators beyond this depth is refused.
inline constexpr int kMaxExpressionDepth = 100;

// A field of a table as an expression sees it. `type` is the DBF letter: C, N, F, D, L or M.
struct FieldInfo {
    QString name;
    QChar type = QLatin1Char('C');
    int width = 0;
    int decimals = 0;
};

// The value of a field of a blank record: blanks of the field width, 0 with the field's
// decimals, the empty date, .F., an empty memo.
Value blankFieldValue(const FieldInfo& field);

// What an expression reads of the current record. The record an expression is evaluated on
// must have the same fields, in the same order, as the one it was compiled against.
class RecordContext {
public:
    virtual ~RecordContext();
    // The index (0-based) of the field, case-insensitive; -1 when the record has none.
    virtual int fieldIndex(const QString& name) const = 0;
    virtual FieldInfo fieldInfo(int index) const = 0;
    // The value of a field: text for C and M, a number carrying the field's decimals for N and
    // F, a date for D (the empty date for blanks), a logical for L.
    virtual platform::Result<Value> fieldValue(int index) const = 0;
    virtual bool deleted() const = 0;
    virtual qint64 recNo() const = 0;
};

// A record held in memory: blank until values are set. Serves as the blank record of a
// compile and wherever a record is built in code.
class MemoryRecord : public RecordContext {
public:
    explicit MemoryRecord(std::vector<FieldInfo> fields);

    // Sets a field by name (false when there is none) or by index.
    bool setValue(const QString& name, Value value);
    void setValue(int index, Value value);
    void setDeleted(bool deleted) { deleted_ = deleted; }
    void setRecNo(qint64 recNo) { recNo_ = recNo; }

    int fieldIndex(const QString& name) const override;
    FieldInfo fieldInfo(int index) const override;
    platform::Result<Value> fieldValue(int index) const override;
    bool deleted() const override { return deleted_; }
    qint64 recNo() const override { return recNo_; }

private:
    std::vector<FieldInfo> fields_;
    std::vector<Value> values_;
    bool deleted_ = false;
    qint64 recNo_ = 0;
};

// A function callable from expressions. `argTypes` holds one letter per argument: C, N, D, L
// for a required type, X for any. Arguments beyond minArgs may be omitted (or given empty, as
// in STR(n,,2)); they reach the implementation as nil. The registry checks count and types
// before calling `impl`, which may then rely on them.
struct FunctionSpec {
    using Impl = std::function<platform::Result<Value>(const std::vector<Value>& args, const RecordContext& record)>;
    QString name;  // upper case
    int minArgs = 0;
    int maxArgs = 0;
    QString argTypes;
    Impl impl;
};

class FunctionRegistry {
public:
    FunctionRegistry() = default;  // empty

    // The process-wide registry holding the function library. Functions an application adds
    // belong there at start-up, before expressions that call them are compiled.
    static FunctionRegistry& standard();

    // Adds a function, replacing one of the same name.
    void add(FunctionSpec fnDef);
    // The function of that name (case-insensitive), or of which it is an unambiguous
    // abbreviation of at least four letters; null when there is none.
    const FunctionSpec* find(const QString& name) const;

private:
    std::vector<FunctionSpec> functions_;
};

class Expression {
public:
    Expression();  // an empty expression: isValid() is false, evaluating it fails

    static platform::Result<Expression> compile(const QString& text, const RecordContext& blankRecord,
                                                const FunctionRegistry& functions = FunctionRegistry::standard());

    bool isValid() const;
    const QString& text() const;

    platform::Result<Value> evaluate(const RecordContext& record) const;
    // For FOR conditions and filters: a failure unless the result is a logical.
    platform::Result<bool> evaluateCondition(const RecordContext& record) const;

    // The type of the result on the blank record of the compile; for a text its length, for a
    // number its decimals (0 otherwise).
    ValueType resultType() const;
    int resultLength() const;
    int resultDecimals() const;

    // The indexes of the fields the expression reads, ascending, each once.
    const std::vector<int>& fieldIndexes() const;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> d_;
};

}  // namespace platform::xbase
