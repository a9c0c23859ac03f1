// libFuzzer target: the expression compiler and evaluator on arbitrary text.
//
// Every input must compile or fail with a message, and a compiled expression must evaluate
// on a filled record and on the blank one without crashing, hanging or leaking.
#include "platform/xbase/codepage.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/functions.h"

#include <cstddef>
#include <cstdint>

using namespace platform::xbase;

namespace {

std::vector<FieldInfo> catalogue() {
    return {
        {QStringLiteral("NAME"), QLatin1Char('C'), 20, 0},   {QStringLiteral("ORT"), QLatin1Char('C'), 10, 0},
        {QStringLiteral("BETRAG"), QLatin1Char('N'), 12, 2}, {QStringLiteral("ANZAHL"), QLatin1Char('N'), 5, 0},
        {QStringLiteral("WERT"), QLatin1Char('F'), 20, 6},   {QStringLiteral("DATUM"), QLatin1Char('D'), 8, 0},
        {QStringLiteral("AKTIV"), QLatin1Char('L'), 1, 0},   {QStringLiteral("NOTIZ"), QLatin1Char('M'), 10, 0},
    };
}

MemoryRecord filled() {
    MemoryRecord r(catalogue());
    r.setValue(0, Value(PadR(QString::fromUtf8("Müller-Lüdenscheidt"), 20)));
    r.setValue(1, Value(PadR(QString::fromUtf8("Köln"), 10)));
    r.setValue(2, Value::number(-1234.56, 2));
    r.setValue(3, Value::number(7, 0));
    r.setValue(4, Value::number(1e300, 6));
    r.setValue(5, Value(QDate(2024, 2, 29)));
    r.setValue(6, Value(true));
    r.setValue(7, Value(QString::fromUtf8("Straße\r\nZeile")));
    r.setRecNo(123456);
    r.setDeleted(true);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MemoryRecord blank(catalogue());
    static const MemoryRecord record = filled();
    if (size == 0) return 0;
    // The first byte picks how the rest is read, so both code pages' characters occur.
    const char* text = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = static_cast<qsizetype>(size - 1);
    const QString expression = (data[0] & 1) ? QString::fromUtf8(text, length) : fromWindows1252(text, length);

    const platform::Result<Expression> compiled = Expression::compile(expression, blank);
    if (!compiled.ok()) {
        if (compiled.message().isEmpty()) __builtin_trap();  // a failure must say why
        return 0;
    }
    // The compile ran it on the blank record already, forgiving only what the data decide
    // (a division by the blank 0); where the plain run succeeds it must agree.
    const platform::Result<Value> onBlank = compiled->evaluate(blank);
    if (onBlank.ok()) {
        if (onBlank->type() != compiled->resultType()) __builtin_trap();
        if (onBlank->isText() && onBlank->textValue().size() != compiled->resultLength()) __builtin_trap();
    }
    const platform::Result<Value> onRecord = compiled->evaluate(record);
    if (onRecord.ok()) (void)onRecord->toDisplayText();
    (void)compiled->evaluateCondition(record);
    return 0;
}
