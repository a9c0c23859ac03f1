#include "platform/xbase/dbf_record.h"

#include "platform/base/byte_order.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace platform::xbase {
namespace {

bool allBlank(const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0') return false;
    return true;
}

// A number field's usual text, blanks around [-]digits[.digits], read in place; false for
// anything else, which the general parse reads.
bool plainDecimal(const char* p, int n, double* out) {
    const char* b = p;
    const char* e = p + n;
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    bool digits = false, point = false;
    for (const char* c = b < e && *b == '-' ? b + 1 : b; c < e; ++c) {
        if (*c >= '0' && *c <= '9')
            digits = true;
        else if (*c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits) return false;
    const std::from_chars_result r = std::from_chars(b, e, *out);
    return r.ec == std::errc() && r.ptr == e;
}

Status mismatch(const DbfField& field, const Value& value) {
    return Status::failure(QStringLiteral("Datentyp %1 passt nicht zum Feld %2 (Typ %3).")
                               .arg(value.typeLetter(), field.def.name, QString(QChar::fromLatin1(field.def.type))));
}

}  // namespace

QByteArray blankRecord(const DbfHeader& header) { return QByteArray(header.recordLength, ' '); }

bool recordDeleted(const char* record) { return record[0] == '*'; }
void setRecordDeleted(char* record, bool deleted) { record[0] = deleted ? '*' : ' '; }

Value blankValue(const FieldDef& field) {
    switch (field.type) {
    case 'C': return Value::text(QString(field.length, QLatin1Char(' ')));
    case 'N':
    case 'F': return Value::number(0.0, field.decimals);
    case 'D': return Value::emptyDate();
    case 'L': return Value::logical(false);
    default: return Value::text(QString());
    }
}

Value decodeField(const DbfField& field, const char* record) {
    const char* p = record + field.offset;
    const int n = field.def.length;
    switch (field.def.type) {
    case 'N':
    case 'F': {
        if (allBlank(p, n)) return Value::number(0.0, field.def.decimals);
        if (double v = 0; plainDecimal(p, n, &v)) return Value::number(v, field.def.decimals);
        const QByteArray text = QByteArray(p, n).trimmed();
        bool ok = false;
        double v = text.toDouble(&ok);
        if (!ok) v = Val(QString::fromLatin1(text)).numberValue();
        return Value::number(v, field.def.decimals);
    }
    case 'D': {
        if (allBlank(p, n) || n != 8) return Value::emptyDate();
        const QDate d = QDate::fromString(QString::fromLatin1(p, 8), QStringLiteral("yyyyMMdd"));
        return Value::date(d);
    }
    case 'L': {
        const char c = p[0];
        return Value::logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default: return Value::text(fromWindows1252(p, n));
    }
}

Status encodeField(const DbfField& field, const Value& value, char* record) {
    char* p = record + field.offset;
    const int n = field.def.length;
    if (value.isNil()) {
        std::memset(p, ' ', static_cast<size_t>(n));
        return Status::success();
    }
    switch (field.def.type) {
    case 'N':
    case 'F': {
        if (!value.isNumber()) return mismatch(field, value);
        const QString text = Str(value, n, field.def.decimals);
        const QChar* digits = text.constData();
        bool fits = text.size() == n;
        for (int i = 0; fits && i < n; ++i) fits = digits[i] != QLatin1Char('*');
        if (!fits)
            return Status::failure(
                QStringLiteral("Der Wert %1 passt nicht in das Feld %2 (Länge %3, %4 Dezimalstellen).")
                    .arg(NTrim(value), field.def.name, QString::number(n), QString::number(field.def.decimals)));
        // STR() gives digits, blanks, a sign and a point only.
        for (int i = 0; i < n; ++i) p[i] = static_cast<char>(digits[i].unicode());
        return Status::success();
    }
    case 'D': {
        if (!value.isDate()) return mismatch(field, value);
        const QDate d = value.dateValue();
        if (!d.isValid()) {
            std::memset(p, ' ', 8);
        } else {
            if (d.year() < 1 || d.year() > 9999)
                return Status::failure(QStringLiteral("Das Datum passt nicht in das Feld %1.").arg(field.def.name));
            std::memcpy(p, d.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData(), 8);
        }
        return Status::success();
    }
    case 'L':
        if (!value.isLogical()) return mismatch(field, value);
        p[0] = value.logicalValue() ? 'T' : 'F';
        return Status::success();
    case 'C': {
        if (!value.isText()) return mismatch(field, value);
        const qsizetype used = toWindows1252(value.textValue(), p, n);
        std::memset(p + used, ' ', static_cast<size_t>(n - used));
        return Status::success();
    }
    default:
        return Status::failure(QStringLiteral("Das Feld %1 (Typ %2) kann nicht beschrieben werden.")
                                   .arg(field.def.name, QString(QChar::fromLatin1(field.def.type))));
    }
}

std::uint32_t decodeMemoBlock(const DbfField& field, const char* record) {
    const char* p = record + field.offset;
    const int n = field.def.length;
    if (n == 4) return byte_order::readLe32(p);
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
            if (v > 0xFFFFFFFFull) return 0;
        } else if (c != ' ' && c != '\0') {
            return 0;  // not a block number: an empty memo
        }
    }
    return static_cast<std::uint32_t>(v);
}

void encodeMemoBlock(const DbfField& field, std::uint32_t block, char* record) {
    char* p = record + field.offset;
    const int n = field.def.length;
    if (n == 4) {
        byte_order::writeLe32(p, block);
        return;
    }
    std::memset(p, ' ', static_cast<size_t>(n));
    if (block == 0) return;
    const QByteArray digits = QByteArray::number(block);
    if (digits.size() <= n) std::memcpy(p + n - digits.size(), digits.constData(), static_cast<size_t>(digits.size()));
}

}  // namespace platform::xbase
