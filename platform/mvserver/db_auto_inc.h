// dbAutoInc: the counter table (AUTOINC.DBF), one row per kind of identifier.
//
// Layout: COUNTER (N 10) holds the next free number of the row's key, SEARCHKEY (C 10) the
// key; tag "AUTOINC" on UPPER(SEARCHKEY). A missing table is created with this layout (safely
// when several processes start at once); a missing tag is rebuilt on open.
//
// NewID(key) answers a number that no earlier call answered for that key, in this or any
// other process that shares the table: under the row's record lock it re-reads COUNTER,
// answers it and stores COUNTER + 1, committed before the lock goes. A key without a row gets
// one (under the file lock, so two processes cannot both add it) and answers 1. Keys are found
// without regard to case.
//
// A caller that knows where numbers of a key are already in use (the project register's
// highest number) passes `lowest`: it is asked under the same lock, and the number answered is
// never below what it says, so a counter row that was lost or put back from an older copy
// cannot hand out a number that is taken. When `lowest` fails, no number is taken. SetFloor
// gives a key such a `lowest` once, for every NewID(key) of this object that brings none.
#pragma once

#include "platform/mvserver/my_server.h"

#include <functional>
#include <map>

class dbAutoInc : public MyServer {
public:
    // AUTOINC.DBF in the current directory (the data directory while the program runs).
    dbAutoInc();
    explicit dbAutoInc(const QString& file, bool shared = true, bool readOnly = false,
                       const QString& driver = QStringLiteral("DBFCDX"));

    // 0 when no number could be taken (ErrorText() tells why): the table is not open, the key
    // is empty or longer than SEARCHKEY, or the row stayed locked by others for half a minute.
    qint64 NewID(const QString& key);
    using LowestFree = std::function<platform::Result<qint64>()>;
    qint64 NewID(const QString& key, const LowestFree& lowest);
    // The floor every later NewID(key) without one of its own asks (keys without regard to case).
    void SetFloor(const QString& key, LowestFree lowest);

    static platform::xbase::Structure structure();
    static platform::xbase::OrderDefinition order();
    // Creates the table and its index unless the file exists; a table another process created
    // at the same moment is left as it is.
    static platform::Status createIfMissing(const QString& file);

private:
    std::map<QString, LowestFree> floors_;
};
