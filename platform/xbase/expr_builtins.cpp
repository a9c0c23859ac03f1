// The function library as expressions call it: thin adapters over functions.h, so that an
// index key, a filter and our C++ code compute the same texts.
#include "platform/xbase/expr_node.h"
#include "platform/xbase/functions.h"

namespace platform::xbase::expr {
namespace {

using Args = std::vector<Value>;
using R = platform::Result<Value>;

const QString& text(const Args& a, size_t i) { return a[i].textValue(); }
int integer(const Args& a, size_t i) { return toIntArg(a[i].numberValue()); }
bool given(const Args& a, size_t i) { return i < a.size() && !a[i].isNil(); }

R tooLong() { return R::failure(QStringLiteral("Zeichenkette zu lang")); }

// A requested text length within kMaxTextLength.
bool fits(qint64 length) { return length <= kMaxTextLength; }

QString padSource(const Value& v) { return v.isText() ? v.textValue() : v.toDisplayText(); }

template <class F>
void add(FunctionRegistry& r, const char* name, int minArgs, int maxArgs, const char* types, F impl) {
    FunctionSpec fnDef;
    fnDef.name = QString::fromLatin1(name);
    fnDef.minArgs = minArgs;
    fnDef.maxArgs = maxArgs;
    fnDef.argTypes = QString::fromLatin1(types);
    fnDef.impl = [impl](const Args& a, const RecordContext& record) -> R { return impl(a, record); };
    r.add(std::move(fnDef));
}

R pad(const Args& a, QString (*padder)(const QString&, int, QChar)) {
    const int width = integer(a, 1);
    if (!fits(width)) return tooLong();
    const QChar fill = given(a, 2) && !text(a, 2).isEmpty() ? text(a, 2).at(0) : QLatin1Char(' ');
    return Value::text(padder(padSource(a[0]), width, fill));
}

R strLike(const Args& a, bool zeros) {
    if (given(a, 1) && !fits(integer(a, 1))) return tooLong();
    QString s;
    if (!given(a, 1) && !given(a, 2))
        s = zeros ? StrZero(a[0]) : Str(a[0]);
    else {
        const int width = given(a, 1) ? integer(a, 1) : 10;
        const int decimals = given(a, 2) ? integer(a, 2) : 0;
        s = zeros ? StrZero(a[0], width, decimals) : Str(a[0], width, decimals);
    }
    return Value::text(s);
}

R minMax(const Args& a, bool max) {
    const platform::Result<int> c = compareValues(a[0], a[1], true);
    if (!c.ok()) return *c.failure();
    return (max ? *c >= 0 : *c <= 0) ? a[0] : a[1];
}

}  // namespace

void addStandardFunctions(FunctionRegistry& r) {
    // Texts
    add(r, "UPPER", 1, 1, "C", [](const Args& a, const RecordContext&) -> R { return Value::text(Upper(text(a, 0))); });
    add(r, "LOWER", 1, 1, "C", [](const Args& a, const RecordContext&) -> R { return Value::text(Lower(text(a, 0))); });
    add(r, "TRIM", 1, 1, "C", [](const Args& a, const RecordContext&) -> R { return Value::text(Trim(text(a, 0))); });
    add(r, "RTRIM", 1, 1, "C", [](const Args& a, const RecordContext&) -> R { return Value::text(RTrim(text(a, 0))); });
    add(r, "LTRIM", 1, 1, "C", [](const Args& a, const RecordContext&) -> R { return Value::text(LTrim(text(a, 0))); });
    add(r, "ALLTRIM", 1, 1, "C",
        [](const Args& a, const RecordContext&) -> R { return Value::text(AllTrim(text(a, 0))); });
    add(r, "SUBSTR", 2, 3, "CNN", [](const Args& a, const RecordContext&) -> R {
        return Value::text(given(a, 2) ? SubStr(text(a, 0), integer(a, 1), integer(a, 2))
                                       : SubStr(text(a, 0), integer(a, 1)));
    });
    add(r, "LEFT", 2, 2, "CN",
        [](const Args& a, const RecordContext&) -> R { return Value::text(Left(text(a, 0), integer(a, 1))); });
    add(r, "RIGHT", 2, 2, "CN",
        [](const Args& a, const RecordContext&) -> R { return Value::text(Right(text(a, 0), integer(a, 1))); });
    add(r, "PADR", 2, 3, "XNC", [](const Args& a, const RecordContext&) { return pad(a, &PadR); });
    add(r, "PADL", 2, 3, "XNC", [](const Args& a, const RecordContext&) { return pad(a, &PadL); });
    add(r, "PADC", 2, 3, "XNC", [](const Args& a, const RecordContext&) { return pad(a, &PadC); });
    add(r, "AT", 2, 2, "CC",
        [](const Args& a, const RecordContext&) -> R { return Value(At(text(a, 0), text(a, 1))); });
    add(r, "RAT", 2, 2, "CC",
        [](const Args& a, const RecordContext&) -> R { return Value(RAt(text(a, 0), text(a, 1))); });
    add(r, "STRTRAN", 2, 5, "CCCNN", [](const Args& a, const RecordContext&) -> R {
        const QString repl = given(a, 2) ? text(a, 2) : QString();
        const QString s =
            StrTran(text(a, 0), text(a, 1), repl, given(a, 3) ? integer(a, 3) : 1, given(a, 4) ? integer(a, 4) : -1);
        if (s.size() >= kMaxTextLength && !text(a, 1).isEmpty() && repl.size() > text(a, 1).size()) return tooLong();
        return Value::text(s);
    });
    add(r, "SPACE", 1, 1, "N", [](const Args& a, const RecordContext&) -> R {
        if (!fits(integer(a, 0))) return tooLong();
        return Value::text(Space(integer(a, 0)));
    });
    add(r, "REPLICATE", 2, 2, "CN", [](const Args& a, const RecordContext&) -> R {
        if (!fits(qint64(text(a, 0).size()) * std::max(0, integer(a, 1)))) return tooLong();
        return Value::text(Replicate(text(a, 0), integer(a, 1)));
    });
    add(r, "LEN", 1, 1, "X", [](const Args& a, const RecordContext&) -> R {
        if (!a[0].isText() && !a[0].isArray()) return R::failure(QStringLiteral("eine Zeichenkette erwartet"));
        return Value(Len(a[0]));
    });
    add(r, "EMPTY", 1, 1, "X", [](const Args& a, const RecordContext&) -> R { return Value(Empty(a[0])); });
    add(r, "CHR", 1, 1, "N", [](const Args& a, const RecordContext&) -> R { return Value::text(Chr(integer(a, 0))); });
    add(r, "ASC", 1, 1, "C", [](const Args& a, const RecordContext&) -> R { return Value(Asc(text(a, 0))); });
    add(r, "TRANSFORM", 2, 2, "XC", [](const Args& a, const RecordContext&) -> R {
        if (text(a, 1).size() > kMaxTextLength / 2) return tooLong();
        return Value::text(Transform(a[0], text(a, 1)));
    });

    // Numbers
    add(r, "STR", 1, 3, "NNN", [](const Args& a, const RecordContext&) { return strLike(a, false); });
    add(r, "STRZERO", 1, 3, "NNN", [](const Args& a, const RecordContext&) { return strLike(a, true); });
    add(r, "NTRIM", 1, 1, "N", [](const Args& a, const RecordContext&) -> R { return Value::text(NTrim(a[0])); });
    add(r, "VAL", 1, 1, "C", [](const Args& a, const RecordContext&) -> R { return Val(text(a, 0)); });
    add(r, "INT", 1, 1, "N", [](const Args& a, const RecordContext&) -> R { return Int(a[0]); });
    add(r, "ABS", 1, 1, "N", [](const Args& a, const RecordContext&) -> R { return Abs(a[0]); });
    add(r, "ROUND", 2, 2, "NN", [](const Args& a, const RecordContext&) -> R { return Round(a[0], integer(a, 1)); });
    add(r, "MAX", 2, 2, "XX", [](const Args& a, const RecordContext&) { return minMax(a, true); });
    add(r, "MIN", 2, 2, "XX", [](const Args& a, const RecordContext&) { return minMax(a, false); });

    // Dates
    add(r, "DTOS", 1, 1, "D",
        [](const Args& a, const RecordContext&) -> R { return Value::text(DToS(a[0].dateValue())); });
    add(r, "DTOC", 1, 1, "D",
        [](const Args& a, const RecordContext&) -> R { return Value::text(DToC(a[0].dateValue())); });
    add(r, "CTOD", 1, 1, "C", [](const Args& a, const RecordContext&) -> R { return Value::date(CToD(text(a, 0))); });
    add(r, "STOD", 1, 1, "C", [](const Args& a, const RecordContext&) -> R { return Value::date(SToD(text(a, 0))); });
    add(r, "YEAR", 1, 1, "D", [](const Args& a, const RecordContext&) -> R { return Value(Year(a[0].dateValue())); });
    add(r, "MONTH", 1, 1, "D", [](const Args& a, const RecordContext&) -> R { return Value(Month(a[0].dateValue())); });
    add(r, "DAY", 1, 1, "D", [](const Args& a, const RecordContext&) -> R { return Value(Day(a[0].dateValue())); });
    add(r, "DATE", 0, 0, "", [](const Args&, const RecordContext&) -> R { return Value::date(Date()); });

    // The record
    add(r, "DELETED", 0, 0, "", [](const Args&, const RecordContext& record) -> R { return Value(record.deleted()); });
    add(r, "RECNO", 0, 0, "", [](const Args&, const RecordContext& record) -> R { return Value(record.recNo()); });

    // Other
    add(r, "VALTYPE", 1, 1, "X",
        [](const Args& a, const RecordContext&) -> R { return Value::text(a[0].typeLetter()); });
}

}  // namespace platform::xbase::expr
