// The structure of a table: its fields as xBase sees them (the "structure array").
//
// Field names are at most 10 characters of A-Z, 0-9 and '_', starting with a letter, and are
// compared without regard to case. Types: C (character, 1..254), N and F (numeric, 1..20 wide,
// decimals < width - 1 when there are any), D (date, 8), L (logical, 1), M (memo, 10).
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <vector>

namespace platform::xbase {

struct FieldDef {
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;

    bool operator==(const FieldDef&) const = default;
};

using Structure = std::vector<FieldDef>;

// Upper-cases the names and fills in the fixed widths of D, L and M; a structure that cannot
// be stored as a DBF is refused with a German text naming the field.
Result<Structure> normalizeStructure(const Structure& fields);

// Index of the field in `fields` (0-based), -1 when there is none of that name.
int findField(const Structure& fields, const QString& name);

}  // namespace platform::xbase
