// A table held open by another process, as another workstation on the share holds it.
//
// The holder is the test program run again with KV_HELD_TABLE set as the child entry
// TableHolder (defined beside the holder, so every test program that starts one has it): the child opens the table
// shared, says so, and keeps it open until the holder lets go (closes the child's input) or is destroyed. The
// constructor returns once the child has the table open; ok() tells whether it has, and error() what the child said
// when it has not.
#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace marovelion::testing {

class TableHolder {
public:
    explicit TableHolder(const QString& tablePath);
    ~TableHolder();  // release()
    TableHolder(const TableHolder&) = delete;
    TableHolder& operator=(const TableHolder&) = delete;

    bool ok() const { return open_; }
    QString error() const { return error_; }
    // Closes the table in the child and waits for the child's end.
    void release();

private:
    std::unique_ptr<QProcess> child_;
    bool open_ = false;
    QString error_;
};

}  // namespace marovelion::testing
