// A work area: one open dBASE table (DBF with its FPT or DBT memo and its CDX indexes).
//
// Opening. A table is opened shared (the default) or exclusive, and read-only or not. An
// exclusive open fails while any other open of the table exists (in this or another process),
// and a shared open fails while an exclusive one exists. The production index (same base name,
// extension CDX) opens with the table; OpenOptions::requiredOrders names tags a table class
// relies on: those that are missing (or the whole index, when it is missing or unreadable) are
// built on open; an index built anew gets every tag known for the table besides (known_tags.h). Paths are Windows or
// POSIX paths, resolved by platform::fs.
//
// Position. The record pointer stands on a record (1..RecCount), or on the phantom record
// after the last one (EOF; RecNo() is RecCount() + 1, every field reads blank). BOF is set when
// a skip backwards ran past the first record; the pointer then stays on that record. Movement
// follows the controlling order (natural order when none), and skips records that are not
// visible: deleted ones while hideDeleted() is set, those for which the filter is false, and
// with an order those outside its scope. goTo() goes to any existing record.
//
// Records. fieldGet() reads the current record's buffer; the buffer is read from the file each
// time the pointer is positioned (goTo(recNo()) or skip(0) re-read it), and by lockRecord(), so
// a change another process wrote is seen on the next positioning. fieldPut() changes the
// buffer; the changed record is written when the pointer moves, on commit(), unlock or close,
// and the index keys of every tag follow. A text longer than its C field is stored cut to the
// width and fieldPut() fails with cut() set (see PutStatus); a caller that must not store a cut
// value asks valueFits() (field_fit.h) first. In a shared table a record may only be changed while
// this work area holds its record lock or the file lock (append() locks the new record).
//
// Visibility between processes. append() takes the header lock, re-reads the record count,
// writes the blank record and the new count, so other processes see the record at once.
// commit() writes the buffer, then makes table, memo and index durable (fdatasync). A record
// count that disagrees with the file length is reconciled with the file length on open and on
// append; a process killed in the middle of appends thus leaves every record it had written.
// The indexes keep a journal of what each writer has in flight (see CdxFile): a read-write
// open that finds a process died while changing a record mends that record's entries first
// (a record it had appended and not written whole is marked deleted: nobody committed it),
// and one that died while index pages went out has the trees rebuilt by whoever takes the
// index lock next; both under the index lock, while other processes keep the table open. A
// read-only open cannot and reads the indexes as they are.
//
// Rebuilding tags while other work areas have the table open. createOrder() over a tag that
// indexes alike (the same key, FOR condition and flags), and reindex(), give the tag a new tree
// under its old header: other work areas, of this process or another, find their place again
// by key on their next move. A tag of another definition, or its removal, needs the work area
// to be alone with the table: while another has it open (the open-mode byte tells, for our
// opens and other engines' alike) the change is refused. An open with required orders builds an
// unreadable index anew only when no other work area has the table open.
//
// Locks are open-file-description byte-range locks at the Visual FoxPro offsets (see
// lock_scheme.h); they hold between processes and between two work areas of one process.
//
// Errors come back as Status/Result with a German text; nothing throws. A Table is not
// thread-safe; use one per thread.
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/dbf_structure.h"
#include "platform/xbase/put_status.h"
#include "platform/xbase/value.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::xbase {

// A tag of an index as a table class defines it.
struct OrderDefinition {
    QString name;  // the tag name (at most 10 characters)
    QString keyExpression;
    QString forExpression;  // empty: every record
    bool unique = false;
    bool descending = false;
};

// A value APPEND FROM would not carry over as it is.
struct AppendLoss {
    QString field;             // our field
    std::uint32_t record = 0;  // the source's record number
    bool cut = false;          // a text cut to our field's width; otherwise converted
    QString message;           // German, naming the value, the field and what would become of it
};

// What a caller of appendFrom() accepts by name, and where it wants to hear of every loss.
struct AppendOptions {
    bool cutTexts = false;       // a text longer than our field is stored cut to it (xBase APPEND FROM)
    bool convertValues = false;  // a value our field cannot hold as it is is stored converted (or blank)
    std::vector<AppendLoss>* losses = nullptr;
};

struct OpenOptions {
    bool shared = true;
    bool readOnly = false;
    // Tags built on open when the production index lacks them.
    std::vector<OrderDefinition> requiredOrders;
};

// What orderInfo() tells about a tag.
struct OrderInfo {
    QString name;
    QString keyExpression;
    QString forExpression;
    QString indexFile;   // the CDX file's path
    char keyType = 'C';  // C, N, D or L
    int keyLength = 0;
    bool unique = false;
    bool descending = false;
};

class TableHold;

class Table {
public:
    // What create() may do to a table that is there already.
    enum class CreateMode {
        New,           // nothing: a file of that name is there, the create fails
        ReplaceEmpty,  // replace it when it holds no record (a readable table, count and length 0)
        Replace,       // replace it whatever it holds: for a file the caller made and means to remake
    };
    // dbCreate: creates the table (and its memo file when the structure has memo fields). Over
    // an existing table as `mode` says; a replaced table loses its production index, and a
    // table another work area has open is never replaced. A create that fails (a full disk)
    // leaves none of the files it made.
    static Status create(const QString& path, const Structure& structure, CreateMode mode = CreateMode::New);

    static Result<std::unique_ptr<Table>> open(const QString& path, const OpenOptions& options = {});

    ~Table();  // writes a changed record, releases every lock, closes the files
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes a changed record and closes; afterwards only the destructor may be called.
    Status close();

    // --- The process-wide SET DELETED setting: hide deleted records while moving. --------
    static void setHideDeleted(bool hide);
    static bool hideDeleted();

    // --- Structure ------------------------------------------------------------------------
    const QString& path() const;  // the DBF's real path
    bool shared() const;
    bool readOnly() const;
    const Structure& structure() const;
    int fieldCount() const;
    QString fieldName(int position) const;    // 1-based; empty when out of range
    int fieldPos(const QString& name) const;  // 1-based, case-insensitive; 0 when missing

    // --- Position -------------------------------------------------------------------------
    Status goTop();
    Status goBottom();
    Status goTo(std::uint32_t recno);
    Status skip(std::int64_t count = 1);
    bool bof() const;
    bool eof() const;
    std::uint32_t recNo() const;
    // The number of records in the file, re-read from the header; keeps the position.
    Result<std::uint32_t> recCount();
    // Whether the last seek() found its key.
    bool found() const;

    // --- Current record -------------------------------------------------------------------
    bool deleted() const;
    Result<Value> fieldGet(int position) const;  // 1-based
    Result<Value> fieldGet(const QString& name) const;
    PutStatus fieldPut(int position, const Value& value);
    PutStatus fieldPut(const QString& name, const Value& value);

    Status append();  // a blank record; the pointer moves to it, which stays locked
    Status deleteRecord();
    Status recall();
    Status commit();
    Status pack();  // exclusive only: removes deleted records, rebuilds the indexes
    Status zap();   // exclusive only: removes every record

    // --- Locks ----------------------------------------------------------------------------
    // The record lock (0: the current record); false when another work area holds it. Re-reads
    // the record once locked. Other locks this work area holds stay.
    Result<bool> lockRecord(std::uint32_t recno = 0);
    Result<bool> lockFile();
    bool recordLocked(std::uint32_t recno) const;
    bool fileLocked() const;
    // Writes a changed record, then releases one record lock (0: the current record).
    Status unlock(std::uint32_t recno = 0);
    // Writes a changed record, then releases every lock of this work area.
    Status unlockAll();

    // --- Filter ---------------------------------------------------------------------------
    // A logical expression; records for which it is false are skipped. Empty: no filter.
    Status setFilter(const QString& expression);
    QString filter() const;

    // --- Orders ---------------------------------------------------------------------------
    // Builds a tag (replacing one of the same name) in `indexFile` (empty: the production
    // index) and makes it the controlling order.
    Status createOrder(const OrderDefinition& definition, const QString& indexFile = {});
    Status deleteOrder(const QString& name);
    // By name (case-insensitive) or 1-based number; "" or 0 selects the natural order.
    Status setOrder(const QString& name);
    Status setOrder(int number);
    int orderNumber() const;    // 0: natural order
    QString orderName() const;  // empty: natural order
    QStringList orderNames() const;
    std::optional<OrderInfo> orderInfo(const QString& name = {}) const;  // empty: controlling order
    // Builds every tag of the open indexes anew from the records.
    Status reindex();
    // Walks every open index file and compares each tag with the records: order, links,
    // and that every record is found by its key and nothing else is there.
    Status verifyIndexes();

    // Seeks `key` in the controlling order (xBase rule: a shorter text matches the first key
    // that begins with it). Found: the pointer stands on the first visible match. Not found:
    // on the following key when `soft`, else at EOF. A failure when no order is set or the key
    // type does not match the tag's.
    Result<bool> seek(const Value& key, bool soft = false);

    // Scope of the controlling order: only keys from `top` to `bottom` (prefix comparison as
    // in seek) are visible; nil leaves that end open. Cleared by setOrder().
    Status setScope(const Value& top, const Value& bottom);
    void clearScope();

    // --- Bulk -----------------------------------------------------------------------------
    // COPY TO: a new table of the same structure at `path` (with memos, without index) holding
    // the visible records, from the top or, with `nextCount`, that many from the current one.
    // A table at `path` is replaced as `mode` says (see create()): by default only one that
    // holds no record, so a copy never empties a table unless its caller names the replacement.
    // A copy that fails takes back a table it made, so that no part of the records stands under
    // the name. The position is kept.
    Status copyTo(const QString& path, std::optional<std::uint32_t> nextCount = std::nullopt,
                  CreateMode mode = CreateMode::ReplaceEmpty);
    // APPEND FROM: appends every visible record of `source`, fields matched by name and
    // converted to this table's field types. A value that would not arrive as it is (a text
    // longer than our field, a number our field cannot show, a text that is no number, date or
    // logical of our field's type, a value of a type our field cannot take) is reported in
    // `options.losses` with its field and the source's record; unless the caller asks for that
    // kind of loss by name, the whole copy is refused before anything is appended, and the
    // failure names the first such value. The source's position is kept.
    Status appendFrom(Table& source, const AppendOptions& options = {});

    struct Impl;

private:
    friend class TableHold;  // takes over an exclusive work area's hold on the table
    explicit Table(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d_;
};

}  // namespace platform::xbase
