// The header of a DBF file: the 32-byte table header and the field descriptors.
//
// Layout (FoxPro 2.x / dBASE III, little-endian): byte 0 version (0x03 no memo, 0xF5 FoxPro
// with FPT memo, 0x83 dBASE III with DBT memo), 1-3 last update (YY since 1900, MM, DD), 4-7
// record count, 8-9 header length, 10-11 record length, 28 table flags (0x01: structural CDX),
// 29 language driver (0x03: Windows ANSI 1252); then one 32-byte descriptor a field (name in 11
// bytes NUL-padded, type, offset in the record, length, decimals), ended by 0x0D. Records
// follow the header, each a deletion byte (' ' or '*') and the fields; 0x1A ends the file.
//
// The parser trusts nothing in the bytes: every count and length is checked against the
// others, and what does not fit is refused with a German text.
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/dbf_structure.h"

#include <QByteArray>
#include <QDate>

#include <cstdint>
#include <vector>

namespace platform::xbase {

enum class MemoKind { None, Fpt, Dbt };

struct DbfField {
    FieldDef def;
    int offset = 0;  // into the record, the deletion byte being offset 0
};

struct DbfHeader {
    std::uint8_t version = 0x03;
    QDate lastUpdate;
    std::uint32_t recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    std::uint8_t tableFlags = 0;
    std::uint8_t languageDriver = 0x03;
    std::vector<DbfField> fields;

    MemoKind memoKind() const;
    Structure structure() const;
};

inline constexpr int kTableHeaderSize = 32;
inline constexpr std::uint8_t kLanguageWindowsAnsi = 0x03;
inline constexpr std::uint8_t kFlagStructuralIndex = 0x01;

// The header length from the first 32 bytes, so a reader knows how much to read; refused when
// the bytes cannot be a DBF header.
Result<int> dbfHeaderLength(const char* data, std::size_t size);

// Parses a complete header (`size` at least the header length).
Result<DbfHeader> parseDbfHeader(const char* data, std::size_t size);

// The header for a new table of this (normalized) structure, no records.
DbfHeader headerForStructure(const Structure& fields);

// The bytes of the whole header (`headerLength` of them).
QByteArray serializeDbfHeader(const DbfHeader& header);

// Bytes 1-7 (date and record count) alone: what an append or a commit rewrites.
QByteArray serializeHeaderCounters(const QDate& lastUpdate, std::uint32_t recordCount);

}  // namespace platform::xbase
