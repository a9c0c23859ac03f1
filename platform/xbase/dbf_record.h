// The fields of a DBF record as runtime values.
//
// A record is the deletion byte ('*' deleted, ' ' not) followed by the fields' bytes, which
// hold Windows-1252 text. C: the text padded with blanks (read back with its blanks); N, F:
// the number right-aligned in the field width with the field's decimals, blanks for none
// (read back as 0 with the field's decimals); D: YYYYMMDD, blanks for the empty date; L: T or
// F ('?' or blank read back as .F.); M: the memo's block number (10 digits right-aligned, or 4
// bytes little-endian in a 4-byte memo field), blanks for an empty memo.
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/value.h"

#include <QByteArray>

#include <cstdint>

namespace platform::xbase {

// A record of blanks, not deleted.
QByteArray blankRecord(const DbfHeader& header);

bool recordDeleted(const char* record);
void setRecordDeleted(char* record, bool deleted);

// The value of a C, N, F, D or L field (M: use decodeMemoBlock); other types give their raw
// bytes as text.
Value decodeField(const DbfField& field, const char* record);

// Stores `value` in a C, N, F, D or L field. nil stores blanks. A value of another type, or a
// number that does not fit the field, is refused with a German text and changes nothing.
Status encodeField(const DbfField& field, const Value& value, char* record);

std::uint32_t decodeMemoBlock(const DbfField& field, const char* record);
void encodeMemoBlock(const DbfField& field, std::uint32_t block, char* record);

// The neutral value a field reads as when blank (text of blanks, 0, empty date, .F., "").
Value blankValue(const FieldDef& field);

}  // namespace platform::xbase
