// The counter table AUTOINC.DBF of the data directory: one row per kind of identifier that must
// be unique over the whole installation. The application opens it at start (published as
// DBZAEHLER), seeds the project counter, and hands out numbers through dbAutoInc::NewID.
#pragma once

#include "platform/mvserver/db_auto_inc.h"

#include <QString>

#include <memory>

namespace marovelion {

// The counter keys.
inline const QString kProjectCounterKey = QStringLiteral("P_NR");           // projects
inline const QString kBalanceSchemaCounterKey = QStringLiteral("BIL_NR");   // area-balance schemas
inline const QString kObjectProfileCounterKey = QStringLiteral("OBJPROF");  // object profiles
// The first project number of a fresh installation.
inline constexpr qint64 kFirstProjectNumber = 1000;

// AUTOINC.DBF in `dataDirectory` (empty: the current directory), shared and read-write with the
// CDX driver; created with its layout and index when missing. Check Used() on the result. Every
// key above takes its floor from lowestFreeNumber in the same directory, so NewID(key) never
// answers a number the numbered table holds, nor any number while that table cannot be read.
std::unique_ptr<dbAutoInc> OpenCounterTable(const QString& dataDirectory = {});

// At every start: when the table has no row "P_NR", adds one with COUNTER 1000, or the highest
// P_NR of the project register of `dataDirectory` + 1 when that is more, and commits it at once;
// an existing row stays as it is. Runs under the file lock, so two workstations that start
// together add one row between them. False (with the reason in ErrorText()) on failure.
bool SeedProjectCounter(dbAutoInc& counters, const QString& dataDirectory = {});

// The lowest project number the register PROJEKTE.DBF of `dataDirectory` (empty: the current
// directory) leaves free: its highest P_NR + 1, every record counted (a project only marked
// deleted keeps its number in the drawings and result tables that carry it); 0 without a
// register. Read without an index, so a lost PROJEKTE.CDX does not matter. Fails, with the
// German reason, when the register exists but cannot be read: no number is safe then.
platform::Result<qint64> lowestFreeProjectNumber(const QString& dataDirectory = {});

// The lowest number of counter key `key` that the tables it numbers in `dataDirectory` leave
// free, read as lowestFreeProjectNumber reads the register: "P_NR" the register's P_NR,
// "BIL_NR" the BIL_NR of FLBIL.DBF and FLBILDEF.DBF, "OBJPROF" the NR of OBJPROF.DBF; 0 for
// another key or where no table holds a number. Fails with the German reason when a table is
// there but cannot be read.
platform::Result<qint64> lowestFreeNumber(const QString& key, const QString& dataDirectory = {});

}  // namespace marovelion
