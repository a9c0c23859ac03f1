// MyServer: the table object of the system. One object stands for one open dBASE table (DBF,
// its CDX production index and FPT memo) with the buffered record and the notification of
// dbBufferedServer, and the table operations the system's code reaches through it.
//
// Construction: (file, shared, read-only, driver). The file is a table name with or without
// ".DBF", bare (current directory) or with a path; shared defaults to TRUE, read-only to FALSE,
// the driver to "DBFCDX" ("DBFNTX" and "" are accepted and open the same engine; any other
// name is refused). Afterwards the table is open, order 1 of its production index controls
// (natural order when it has none), and the first record is current. When the table cannot be
// opened the object exists with Used() FALSE and ErrorText() holding the German reason.
//
// Named table classes derive from MyServer and pass the tags they rely on: a production index
// lacking them is rebuilt on open, and the first of them becomes the controlling order.
#pragma once

#include "platform/mvserver/db_buffered_server.h"

#include <functional>
#include <vector>

class MyServer : public dbBufferedServer {
public:
    explicit MyServer(const QString& file, bool shared = true, bool readOnly = false,
                      const QString& driver = QStringLiteral("DBFCDX"));
    ~MyServer() override;

    // The field's text without trailing blanks; numbers, dates and logicals as their text
    // form without padding; the empty text for an empty field or one that does not exist.
    QString FieldGetTrim(const FieldRef& field) const;

    // Seeks a complete identifier: like Seek, but a key that only begins with `key` counts
    // as not found (the pointer then stands at the end of the table). Trailing blanks of the
    // stored key do not count.
    bool SeekExact(const platform::xbase::Value& key);

    // From the top of the controlling order, the first visible record for which the condition
    // holds becomes current; none: the pointer stands at the end and the answer is FALSE. The
    // text form is an xBase expression; a condition that does not compile or is no logical
    // fails with its text. Code that builds a condition from outside input uses the predicate.
    bool Locate(const QString& condition);
    bool Locate(const std::function<bool(MyServer&)>& condition);

    // Up to `maxCount` pairs {value of `first`, value of `second`} from the current record on,
    // in the controlling order; the pointer then stands after the last record read.
    platform::xbase::Value GetLookupTable(int maxCount, const FieldRef& first, const FieldRef& second);

    // Builds a tag (replacing one of the same name) from the key expression and makes it the
    // controlling order. An empty index file (or one of the table's base name) is the
    // production index; a bare name lies beside the table.
    bool CreateOrder(const QString& orderName, const QString& indexFile, const QString& keyExpression);

    // APPEND FROM: every visible record of the source table, fields matched by name. A copy
    // that would cut or convert a value is refused whole (ErrorText() names the first value)
    // unless `options` asks for that by name; `options.losses` hears of every such value.
    bool AppendDB(const QString& sourceFile);
    bool AppendDB(MyServer& source, const platform::xbase::AppendOptions& options = {});
    // COPY TO: a new table of this structure holding the visible records (memos, no index). A
    // table of that name that holds records is never replaced: FALSE, and ErrorText() says why.
    bool CopyDB(const QString& file);
    // The number of visible records (filter, scope, hidden deleted records); keeps the position.
    std::uint32_t Count();

    // A fast pass over many records; the engine's own cache serves it, so both only keep count.
    void TurboEin();
    void TurboAus();
    bool Turbo() const;

protected:
    // For named table classes: their tags come with `options.requiredOrders`.
    MyServer(const QString& file, const platform::xbase::OpenOptions& options,
             const QString& driver = QStringLiteral("DBFCDX"));

private:
    void openWith(const QString& file, const platform::xbase::OpenOptions& options, const QString& driver);
    int turbo_ = 0;
};
