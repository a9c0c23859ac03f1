// A table had exclusively without a work area on it, for whoever deletes, replaces or rebuilds
// the table's files (its index, its memo, the DBF itself) while other workstations share the
// directory.
//
// take() holds the DBF's open-mode byte exclusively, as an exclusive open does: it fails while
// any work area, of this process or another, has the table open, and while it lasts no work
// area opens the table. handOver() keeps the hold of an exclusive work area beyond its close(),
// so that a table read exclusively can have its files replaced without a moment in which
// another process could open it. A hold belongs to the file the DBF was when it was taken: a
// DBF renamed into its place is not held, so whoever replaces a table renames the DBF last.
// A table whose DBF does not exist is held by nobody; take() then answers an empty hold.
#pragma once

#include "platform/base/result.h"

#include <QString>

namespace platform::xbase {

class Table;

class TableHold {
public:
    TableHold() = default;
    ~TableHold() { release(); }
    TableHold(TableHold&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    TableHold& operator=(TableHold&& other) noexcept;
    TableHold(const TableHold&) = delete;
    TableHold& operator=(const TableHold&) = delete;

    // The failure names the table and says that another work area has it open.
    static Result<TableHold> take(const QString& dbfPath);
    // `table` must be open exclusively; its close() then leaves the table held.
    static Result<TableHold> handOver(Table& table);

    bool held() const { return fd_ >= 0; }
    // Whether the hold is on the file that is the DBF `dbfPath` now (not one renamed away).
    bool holds(const QString& dbfPath) const;
    void release();

private:
    explicit TableHold(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace platform::xbase
