// COPY TO and APPEND FROM: records from one table into another.
#include "platform/xbase/functions.h"
#include "platform/xbase/table_impl.h"

namespace platform::xbase {
namespace {

// A value converted to a field's type for APPEND FROM.
Value convertForField(const Value& v, const FieldDef& f) {
    switch (f.type) {
    case 'C':
    case 'M':
        if (v.isText()) return v;
        if (v.isNumber()) return Value::text(NTrim(v));
        if (v.isDate()) return Value::text(DToS(v.dateValue()));
        if (v.isLogical()) return Value::text(v.logicalValue() ? QStringLiteral("T") : QStringLiteral("F"));
        return Value();
    case 'N':
    case 'F':
        if (v.isNumber()) return v;
        if (v.isText()) return Val(v.textValue());
        return Value();
    case 'D':
        if (v.isDate()) return v;
        if (v.isText()) {
            const QString t = v.textValue().trimmed();
            return Value::date(t.size() == 8 && !t.contains(QLatin1Char('.')) ? SToD(t) : CToD(t));
        }
        return Value();
    case 'L':
        if (v.isLogical()) return v;
        if (v.isText()) {
            const QString t = v.textValue().trimmed().toUpper();
            return Value::logical(t.startsWith(QLatin1Char('T')) || t.startsWith(QLatin1Char('Y')) ||
                                  t.startsWith(QStringLiteral(".T")));
        }
        return Value();
    default: return Value();
    }
}

}  // namespace

// --- Bulk ------------------------------------------------------------------------------------

Status Table::copyTo(const QString& path, std::optional<std::uint32_t> nextCount) {
    Impl& t = *d_;
    Status st = t.flush();
    if (!st.ok()) return st;
    const bool wasEof = t.atEof;
    const std::uint32_t wasRecno = t.recno;
    st = create(path, t.structure, CreateMode::Replace);  // COPY TO writes over its target
    if (!st.ok()) return st;
    OpenOptions opts;
    opts.shared = false;
    Result<std::unique_ptr<Table>> target = open(path, opts);
    if (!target.ok()) return target.status();
    Table& out = **target;
    if (!nextCount) st = goTop();
    std::uint32_t copied = 0;
    while (st.ok() && !eof() && (!nextCount || copied < *nextCount)) {
        st = out.append();
        if (!st.ok()) break;
        for (int i = 1; i <= fieldCount() && st.ok(); ++i) {
            Result<Value> v = fieldGet(i);
            if (!v.ok()) { st = v.status(); break; }
            st = out.fieldPut(i, *v);
        }
        if (st.ok() && deleted()) st = out.deleteRecord();
        ++copied;
        if (st.ok()) st = skip(1);
    }
    if (st.ok()) st = out.commit();
    Status closed = out.close();
    if (st.ok()) st = closed;
    Status back = wasEof ? goBottom() : goTo(wasRecno);
    if (wasEof && back.ok()) back = skip(1);
    return st.ok() ? back : st;
}

Status Table::appendFrom(Table& source) {
    if (&source == this)
        return Status::failure(
            QStringLiteral("Die Tabelle \"%1\" kann nicht an sich selbst angehängt werden.").arg(d_->path));
    Status st = d_->ensureWritable();
    if (!st.ok()) return st;
    st = source.d_->flush();
    if (!st.ok()) return st;
    const bool wasEof = source.eof();
    const std::uint32_t wasRecno = source.d_->recno;
    std::vector<std::pair<int, int>> pairs;  // (our position, source position)
    for (int i = 1; i <= fieldCount(); ++i) {
        const int from = source.fieldPos(fieldName(i));
        if (from > 0) pairs.emplace_back(i, from);
    }
    st = source.goTop();
    while (st.ok() && !source.eof()) {
        st = append();
        for (auto [to, from] : pairs) {
            if (!st.ok()) break;
            Result<Value> v = source.fieldGet(from);
            if (!v.ok()) { st = v.status(); break; }
            const PutStatus put = fieldPut(to, convertForField(*v, d_->structure[static_cast<size_t>(to - 1)]));
            if (!put.cut()) st = put;
        }
        if (st.ok() && source.deleted()) st = deleteRecord();
        if (st.ok()) st = d_->flush();
        if (st.ok() && d_->needsLocks()) st = unlock(d_->recno);
        if (st.ok()) st = source.skip(1);
    }
    Status back = wasEof ? source.goBottom() : source.goTo(wasRecno);
    if (wasEof && back.ok()) back = source.skip(1);
    return st.ok() ? back : st;
}

}  // namespace platform::xbase
