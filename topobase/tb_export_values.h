// What the Topobase export reads from the answers of the CAD program and the designation server:
// the designation key of an entity from its XDATA records, and the texts of automation values.
// (The rules that need no such value are in tb_export_rules.h.)
#pragma once

#include "platform/base/result.h"
#include "platform/com/variant.h"

#include <QString>

namespace marovelion {

// The designation key of an entity from the values of its three XDATA records (each list
// begins with the application name), its class name ("KV_" + layer) and its kind (the upper-
// cased object name).
QString designationKey(const platform::com::VariantList& nt, const platform::com::VariantList& tb,
                       const platform::com::VariantList& leg, const QString& className, const QString& kind);

// The text of an XDATA or designation value (a number without needless decimals).
QString valueText(const platform::com::Variant& value);
// The array and the text (valueText) of an answer of the CAD program; empty for a failed call.
platform::com::VariantList arrayOf(const platform::Result<platform::com::Variant>& answer);
QString textOf(const platform::Result<platform::com::Variant>& answer);

}  // namespace marovelion
