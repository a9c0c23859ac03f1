// Whether a value fits a field whole, asked before it is stored.
//
// A text fits a C field when nothing but blanks lies past the field's width (one Windows-1252
// byte per character; trailing blanks are padding, which xBase adds and drops freely) and
// every character has a byte in Windows-1252; a memo text needs the latter only. A number
// fits an N or F field when STR() at the field's width and decimals shows it (NaN and the
// infinities never do). nil fits every field. A value of another type than the field's is
// refused as encodeField() refuses it. A refusal carries a German text naming the field and
// its width.
//
// windows1252Holds() asks the other half of "can be stored as typed": whether every character
// of a text has a byte in the table's code page (Table stores '?' for one that has none); its
// refusal names the first character that has none.
//
// editLength() is the most an edit bound to the field may take: a C or N/F field's width, ten
// for a date ("dd.mm.yyyy"), 0 (no bound) for memos and logicals.
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/dbf_structure.h"
#include "platform/xbase/value.h"

#include <QString>

namespace platform::xbase {

Status valueFits(const FieldDef& field, const Value& value);

// The text of a text that is longer than its field (the refusal valueFits() gives).
QString textTooLongMessage(const FieldDef& field, const QString& text);

// Whether a text is longer than `width` characters counting everything but trailing blanks.
bool textExceeds(const QString& text, int width);

Status windows1252Holds(const FieldDef& field, const QString& text);

int editLength(const FieldDef& field);

}  // namespace platform::xbase
