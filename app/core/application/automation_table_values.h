// The values of a table object (MYCOMDBSERVER, automation_tables.h) as automation clients send
// and get them, worked out without an automation object or a bus.
//
// A field's value for a client (variantOfField): a date field answers "dd.mm.yyyy" ("  .  .    "
// for the empty date), a logical field "1" or "0", every other field its value. A client's
// value for a field (valueForField): a text for a number, date or logical field is read as a
// person types it (platform/xbase/field_text.h: "2,4" is 2.4, "31.12.20" is 31.12.2020, a
// logical TRUE only for "1"); a text that is none is handed on as the text it is, which the
// table refuses with the reason, the field keeping its value. A date field also takes a date,
// a logical field the number 1 or a logical TRUE (FALSE for anything else); other values go as
// they are. A field is named by position (number) or by name (text).
//
// The structure of a table as arrays {name, type letter, length, decimals}, and back: an entry
// that is no array of at least a name refuses the whole structure; a missing type is "C".
//
// CREATEDB's field list "name-type-length-decimals;..." (split with StrArr at ";" and "-"): a
// length or decimals part that does not start with a number counts as 0; an entry of fewer
// than four parts, or a type that is not one letter, refuses the list.
#pragma once

#include "platform/com/variant.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/dbf_structure.h"
#include "platform/xbase/value.h"

#include <QString>

#include <optional>

namespace marovelion {

platform::com::Variant variantOfField(const MyServer& table, const FieldRef& field);
platform::xbase::Value valueForField(const MyServer& table, const FieldRef& field, const platform::com::Variant& value);

// A field argument; false when it is neither a number nor a text.
bool fieldArgument(const platform::com::Variant& v, FieldRef* out);
// An optional text argument: missing or nothing give `fallback`; false for another type.
bool optionalTextArgument(const platform::com::Variant& v, const QString& fallback, QString* out);

platform::com::Variant structureVariant(const platform::xbase::Structure& structure);
bool structureArgument(const platform::com::Variant& v, platform::xbase::Structure* out);

std::optional<platform::xbase::Structure> structureOfFieldList(const QString& fieldList);

}  // namespace marovelion
