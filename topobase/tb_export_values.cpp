/*
 * Reads plain texts out of automation values and picks an entity's designation key from its three
 * XDATA records. designationKey() tries the records in a fixed order and passes the chosen value
 * through valueText(), so numbers and texts give keys of the same form. Nothing is kept between
 * calls, and a failed call or a missing record ends in an empty result.
 */
#include "topobase/tb_export_values.h"

#include "platform/com/xbase_variant.h"
#include "platform/xbase/functions.h"
#include "topobase/tb_export_rules.h"

namespace marovelion {

using platform::com::Variant;
using platform::com::VariantList;

// Logical values become "1" or "0"; types not listed give an empty text.
QString valueText(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Text: return value.text();
    case Variant::Type::Integer: return QString::number(value.integer());
    case Variant::Type::Number: return decimalText(value.number());
    case Variant::Type::Logical: return value.logical() ? QStringLiteral("1") : QStringLiteral("0");
    default: return {};
    }
}

VariantList arrayOf(const platform::Result<Variant>& answer) { return answer ? answer->array() : VariantList(); }
QString textOf(const platform::Result<Variant>& answer) { return answer ? valueText(*answer) : QString(); }

// The class name is upper-cased here, but `kind` is compared as it comes, so the caller must pass
// it in upper case.
QString designationKey(const VariantList& nt, const VariantList& tb, const VariantList& leg, const QString& className,
                       const QString& kind) {
    const QString cls = className.toUpper();
    const bool isText = kind == QLatin1String("ACDBTEXT") || kind == QLatin1String("ACDBMTEXT");
    // Position 0 holds the application name, so a key needs at least two values. A LEG record,
    // even one without a key, keeps NT from being used.
    if (nt.size() > 1 && !cls.contains(QLatin1String("2DDACH")) && !cls.contains(QLatin1String("2DHAUS")) &&
        !cls.contains(QLatin1String("KV_LEG_SYMBOLRAHMEN")) && leg.isEmpty() && !isText)
        return valueText(nt[1]);
    if (!tb.isEmpty() && leg.isEmpty() && !cls.contains(QLatin1String("KV_LEG_SYMBOLRAHMEN"))) {
        // A record of the application name alone counts as naming the application.
        QString key = tb.size() > 1 ? valueText(tb[1]) : QStringLiteral("KORVALIN_TB");
        if (key.toUpper() == QLatin1String("KORVALIN_TB")) key = QStringLiteral("KV_TB");
        if (cls.contains(QLatin1String("2DDACH"))) {
            // The angle is the third value; without it the roof gets the fixed key.
            if (tb.size() < 3) {
                key = QStringLiteral("KV_DS_ROT");
            } else {
                platform::xbase::Value third = platform::com::toValue(tb[2]);
                // An angle stored as text is parsed first, so that Str() gets a number: "1" and 1
                // both lead to KV_DS_1.
                if (third.isText()) third = platform::xbase::Val(third.textValue());
                key = QStringLiteral("KV_DS_") + platform::xbase::Str(third, 1, 0);
            }
        } else if (cls.contains(QLatin1String("2DHAUS"))) {
            key = QStringLiteral("KV_HAUS");
        }
        return key;
    }
    // Also reached when NT or TB has values, because both branches above require an empty LEG.
    if (!leg.isEmpty()) {
        QString key = leg.size() > 1 ? valueText(leg[1]) : QStringLiteral("KORVALIN_LEG");
        if (key.toUpper() == QLatin1String("KORVALIN_LEG")) key = QStringLiteral("KV_LEG");
        return key;
    }
    // No record applied, for instance a symbol frame with NT and TB but no LEG.
    return {};
}

}  // namespace marovelion
