/*
 * Converts between the values an automation client sends or receives and the values and structures
 * of a table. Reading a field goes through variantOfField() and writing through valueForField();
 * both find the field's definition with fieldDef() and let its type decide the conversion. Table
 * structures come in two client forms, an array of field arrays and a compact text list, and both
 * end up as the same Structure. The argument helpers report an unsuitable kind by returning false,
 * leaving the error to their caller.
 */
#include "app/core/application/automation_table_values.h"

#include "lib/str_arr.h"
#include "platform/com/xbase_variant.h"
#include "platform/xbase/field_text.h"
#include "platform/xbase/functions.h"

namespace marovelion {

using platform::com::Variant;
namespace xb = platform::xbase;

namespace {

// The value of the leading digits; 0 when the text does not start with one.
int leadingNumber(const QString& text) {
    // The bound stops the loop before n can overflow: at most six digits are read, so "1234567"
    // gives 123456, while "12x" gives 12.
    int n = 0;
    qsizetype i = 0;
    while (i < text.size() && text[i].isDigit() && n < 100000) n = n * 10 + text[i++].digitValue();
    return n;
}

// A name takes precedence over a position, and positions count from 1. The pointer refers into s,
// so the caller must keep that Structure alive while using it.
const xb::FieldDef* fieldDef(const xb::Structure& s, const MyServer& db, const FieldRef& field) {
    const int pos = field.name.isEmpty() ? field.position : db.FieldPos(field.name);
    if (pos < 1 || pos > int(s.size())) return nullptr;
    return &s[size_t(pos - 1)];
}

char fieldType(const MyServer& db, const FieldRef& field) {
    const xb::Structure s = db.DbStruct();
    const xb::FieldDef* def = fieldDef(s, db, field);
    // 0 stands for an unknown field and lands in the default branch of variantOfField().
    return def ? def->type : 0;
}

}  // namespace

// Dates reach the client as text and logicals as "1" or "0"; other types keep their own kind.
Variant variantOfField(const MyServer& table, const FieldRef& field) {
    const xb::Value v = table.FieldGet(field);
    switch (fieldType(table, field)) {
    case 'D': return Variant(xb::DToC(v.dateValue()));
    case 'L': return Variant(v.logicalValue() ? QStringLiteral("1") : QStringLiteral("0"));
    default: return platform::com::toVariant(v);
    }
}

xb::Value valueForField(const MyServer& table, const FieldRef& field, const Variant& value) {
    const xb::Structure s = table.DbStruct();
    const xb::FieldDef* def = fieldDef(s, table, field);
    // Without a definition there is no type to aim at, so the value is converted by its own kind
    // alone.
    if (!def) return platform::com::toValue(value);
    // A text is read as a person types it: a German decimal comma, a German date. A text that
    // is none goes to the table as the text it is, which refuses it and says why, the field
    // keeping its value.
    if (value.isText() && def->type != 'C' && def->type != 'M') {
        const platform::Result<xb::Value> read = xb::fieldValueOfText(*def, value.text());
        return read ? *read : xb::Value::text(value.text());
    }
    switch (def->type) {
    case 'D': return value.isDate() ? xb::Value::date(value.date()) : platform::com::toValue(value);
    // Of the values that are not logicals, only the integer 1 counts as true; 2 or -1 gives false.
    // Texts never get here, as the branch above has dealt with them.
    case 'L':
        // A client that has logicals means what it sends.
        return xb::Value::logical(value.isLogical() ? value.logical() : value.isInteger() && value.integer() == 1);
    default: return platform::com::toValue(value);
    }
}

bool fieldArgument(const Variant& v, FieldRef* out) {
    // A number is a field position and loses its fraction, so 2.9 means field 2. Its range is not
    // checked here.
    if (v.isNumeric()) {
        *out = FieldRef(int(v.number()));
        return true;
    }
    if (v.isText()) {
        *out = FieldRef(v.text());
        return true;
    }
    return false;
}

// Only an omitted argument takes the fallback; an empty text is kept as given. On false, out is
// untouched.
bool optionalTextArgument(const Variant& v, const QString& fallback, QString* out) {
    if (v.isMissing() || v.isNothing()) {
        *out = fallback;
        return true;
    }
    if (!v.isText()) return false;
    *out = v.text();
    return true;
}

Variant structureVariant(const xb::Structure& structure) {
    platform::com::VariantList fields;
    for (const xb::FieldDef& f : structure)
        fields << Variant(platform::com::VariantList{Variant(f.name), Variant(QString(QLatin1Char(f.type))),
                                                     Variant(f.length), Variant(f.decimals)});
    return Variant(fields);
}

// The reverse of structureVariant(), but more lenient: an entry needs only its name, and an empty
// type becomes 'C'. On false, out may already hold the entries before the bad one.
bool structureArgument(const Variant& v, xb::Structure* out) {
    if (!v.isArray()) return false;
    out->clear();
    for (const Variant& e : v.array()) {
        const platform::com::VariantList parts = e.array();
        if (!e.isArray() || parts.isEmpty() || !parts.at(0).isText()) return false;
        xb::FieldDef f;
        f.name = parts.at(0).text();
        const QString type = parts.value(1).text();
        f.type = type.isEmpty() ? 'C' : type.at(0).toLatin1();
        f.length = int(parts.value(2).integer());
        f.decimals = int(parts.value(3).integer());
        out->push_back(f);
    }
    return true;
}

// Reads a list such as "CODE-C-10-0;AREA-N-8-2", which gives two fields. One malformed entry
// rejects the whole list.
std::optional<xb::Structure> structureOfFieldList(const QString& fieldList) {
    xb::Structure structure;
    StrArr entries(fieldList, QStringLiteral(";"));
    for (const QString& entry : entries.AStrings()) {
        StrArr parts(entry, QStringLiteral("-"));
        QStringList p = parts.AStrings();
        // The splitter drops one trailing separator; an entry ending in "-" still has empty decimals.
        if (p.size() == 3 && entry.endsWith(u'-')) p << QString();
        if (p.size() < 4 || p[1].isEmpty()) return std::nullopt;
        xb::FieldDef field;
        field.name = p[0];
        field.type = p[1].at(0).toLatin1();
        if (p[1].size() != 1) return std::nullopt;
        field.length = leadingNumber(p[2]);
        field.decimals = leadingNumber(p[3]);
        structure.push_back(field);
    }
    return structure;
}

}  // namespace marovelion
