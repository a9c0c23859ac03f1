// Creating and opening a balance result table with the reason of a failure given back, for the
// callers that tell it themselves (CREATEOBJEKTDB in balances.h gives back the text of its
// warning, FLSERVER tells nothing). The demo's sample project fills its area tables through these.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <memory>

class MyServer;

namespace marovelion {

// Opens a result table for writing and reading with both tags built anew from its rows and
// the order CODE_NR selected. The tags are replaced in place under the index lock, so other
// work areas that hold the table shared (this or another process, also while they append)
// keep every row findable. A tag the index lacks comes with the open, and so does an index
// that cannot be read while no other work area holds the table. Fails with the German reason.
platform::Result<std::unique_ptr<MyServer>> openResultTable(const QString& fileWithoutExtension);

// Creates the empty result table directory + type + "_" + name + ".DBF" (type upper-cased with
// blanks removed, refused unless FL, LI or ME; name trimmed, refused when empty or when it would
// leave the directory or is no file name; `decimals` its number, 0 for an empty, non-numeric or
// negative text). An existing table of that name is replaced only once the new one exists, and
// not while another work area holds it open; its index goes with it. `baseName` receives the
// path without extension (also on failure, for the message).
platform::Status createResultTable(const QString& name, const QString& decimals, const QString& type,
                                   const QString& directory, QString* baseName = nullptr);

}  // namespace marovelion
