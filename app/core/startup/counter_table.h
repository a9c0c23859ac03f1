// The counter table AUTOINC.DBF of the data directory: one row per kind of identifier that must
// be unique over the whole installation. The application opens it at start (published as
// DBZAEHLER), seeds the project counter, and hands out numbers through dbAutoInc::NewID.
#pragma once

#include "platform/mvserver/db_auto_inc.h"

#include <QString>

#include <memory>

namespace marovelion {

// The counter keys.
inline const QString kProjectCounterKey = QStringLiteral("P_NR");       // projects
inline const QString kBalanceSchemaCounterKey = QStringLiteral("BIL_NR");  // area-balance schemas
inline const QString kObjectProfileCounterKey = QStringLiteral("OBJPROF");  // object profiles
// The first project number of a fresh installation.
inline constexpr qint64 kFirstProjectNumber = 1000;

// AUTOINC.DBF in `dataDirectory` (empty: the current directory), shared and read-write with the
// CDX driver; created with its layout and index when missing. Check Used() on the result.
std::unique_ptr<dbAutoInc> OpenCounterTable(const QString& dataDirectory = {});

// At every start: when the table has no row "P_NR", adds one with COUNTER 1000 and commits it
// at once; an existing row stays as it is. Runs under the file lock, so two workstations that
// start together add one row between them. False (with the reason in ErrorText()) on failure.
bool SeedProjectCounter(dbAutoInc& counters);

// Sets COUNTER of the row of `key` to `next` (the next free number), under the row's lock.
// False when the key has no row (nothing changes) or the write fails.
bool SetCounter(dbAutoInc& counters, const QString& key, qint64 next);

}  // namespace marovelion
