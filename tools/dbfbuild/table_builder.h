// Builds DBF, FPT and CDX files from parsed table sources.
#pragma once

#include "platform/base/result.h"
#include "tools/dbfbuild/table_source.h"

#include <QString>

#include <vector>

namespace dbfbuild {

// Creates `directory`/<name>.DBF (with its memo file) holding the source's rows, and its tags
// in <name>.CDX. A source with ROWS DICTIONARY takes its rows from `all` (every source of the
// build): DATABASE gets NR and DBF_NAME, STRUCTURE NR, NAME, TYPE, LENGTH, DECS and DEFAULT,
// INDEX NR, FILENAME (blank: the table's own index), INDEXNAME and INDEXKEY, for each source
// that carries a DICTIONARY number. Which of the three a source is follows from its fields.
platform::Status buildTable(const TableSource& source, const std::vector<TableSource>& all, const QString& directory);

// Parses every source file, then builds each of them into `directory`. Stops at the first
// failure; the message names the file and line.
platform::Status buildFiles(const std::vector<QString>& sourceFiles, const QString& directory);

// Parses `text` as one source and builds it into `directory` (fixtures of tests).
platform::Status buildFromText(const QString& text, const QString& directory);

}  // namespace dbfbuild
