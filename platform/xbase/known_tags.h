// The tags a table has, for whoever builds its production index anew.
//
// An open that builds a missing or unreadable production index (OpenOptions::requiredOrders)
// builds every tag the table has, not only those its opener relies on: first the tags the
// source set here knows for the table (the program's data dictionary describes tables by
// name), then the opener's own that are not among them. A known tag whose key does not compile
// for the table (a field it lacks) is passed over; an opener's tag that does not fails the open
// as before. Without a source, or for a table it does not know, the opener's tags are built.
//
// The source is process-wide and is asked only while an index is built anew; a source that
// itself opens tables (the dictionary) is not asked again from inside.
#pragma once

#include "platform/xbase/dbf_structure.h"
#include "platform/xbase/table.h"

#include <QString>

#include <functional>
#include <vector>

namespace platform::xbase {

// `dbfPath`: the table's DBF (native path); `structure`: its fields.
using KnownTagsSource = std::function<std::vector<OrderDefinition>(const QString& dbfPath, const Structure& structure)>;

// Sets the source (an empty one: none).
void setKnownTagsSource(KnownTagsSource source);

// The tags of the table to build anew: the source's (in its order), then those of `required`
// whose names (case-insensitive) are not among them. `fromSource` (when given) is set per tag:
// true for those the source gave and the opener did not require.
std::vector<OrderDefinition> tagsToBuildAnew(const QString& dbfPath, const Structure& structure,
                                             const std::vector<OrderDefinition>& required,
                                             std::vector<bool>* fromSource = nullptr);

}  // namespace platform::xbase
