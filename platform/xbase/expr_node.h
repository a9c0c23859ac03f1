// Internal: the syntax tree of a compiled expression and the parser that builds it.
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/value.h"

#include <memory>
#include <vector>

namespace platform::xbase::expr {

enum class NodeKind { Constant, Field, Call, Iif, Negate, Not, And, Or, Binary };
enum class BinaryOp {
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Pow,
    Equal,
    ExactEqual,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Contains
};

// The operator as an expression writes it ("+", "<>", "$"), for messages.
QString operatorText(BinaryOp op);

struct Node {
    NodeKind kind = NodeKind::Constant;
    BinaryOp op = BinaryOp::Add;
    Value constant;
    int field = -1;
    QString name;  // field or function name, for messages
    FunctionSpec function;
    std::vector<std::unique_ptr<Node>> children;
    int depth = 1;
};

// Parses and binds `text`; the failure text is the reason alone (the caller names the
// expression).
platform::Result<std::shared_ptr<Node>> parse(const QString& text, const RecordContext& fields,
                                              const FunctionRegistry& functions);

// Registers the function library in `registry`.
void addStandardFunctions(FunctionRegistry& registry);

// A double as an int argument, clamped and truncated (NaN is 0).
int toIntArg(double x);

}  // namespace platform::xbase::expr
