// PACK and ZAP: a table we hold alone loses its deleted records, or all of them.
#include "platform/fs/file_ops.h"
#include "platform/xbase/fpt_file.h"
#include "platform/xbase/table_hold.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/table_swap.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace platform::xbase {

using internal::companionPath;
using internal::resolveExisting;

// PACK of the memo file: the memos of the remaining records move to a new file, which
// replaces the old one; then the records get their new block numbers. Until the rename
// the old file is untouched, so a failure before it leaves the table as it was.
Status Table::Impl::packMemos() {
    if (!memo || header.memoKind() != MemoKind::Fpt) return Status::success();
    std::vector<int> memoFields;
    for (size_t i = 0; i < header.fields.size(); ++i)
        if (header.fields[i].def.type == 'M') memoFields.push_back(static_cast<int>(i));
    const QString memoPath = memo->path();
    const QFileInfo info(memoPath);
    const QString tmpPath = info.absolutePath() + QStringLiteral("/~") + info.fileName();
    Status st = createFptFile(tmpPath, memo->blockSize());
    if (!st.ok()) return st;
    std::vector<std::uint32_t> blocks;
    blocks.reserve(static_cast<size_t>(count) * memoFields.size());
    {
        Result<std::unique_ptr<MemoFile>> fresh = openFptFile(tmpPath, false);
        if (!fresh.ok()) {
            QFile::remove(tmpPath);
            return fresh.status();
        }
        for (std::uint32_t r = 1; r <= count && st.ok(); ++r) {
            Result<QByteArray> image = readRecord(r);
            if (!image.ok()) {
                st = image.status();
                break;
            }
            for (int index : memoFields) {
                const std::uint32_t old =
                    decodeMemoBlock(header.fields[static_cast<size_t>(index)], image->constData());
                // The block keeps its type: a binary memo stays binary.
                Result<MemoFile::Block> data = memo->readBlock(old);
                if (!data.ok()) {
                    st = data.status();
                    break;
                }
                Result<std::uint32_t> block = (*fresh)->writeBlock(0, data->data, data->type);
                if (!block.ok()) {
                    st = block.status();
                    break;
                }
                blocks.push_back(*block);
            }
        }
        if (st.ok()) st = (*fresh)->fileSync().sync();
    }
    if (!st.ok()) {
        QFile::remove(tmpPath);
        return st;
    }
    memo.reset();
    if (::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(memoPath).constData()) != 0) {
        QFile::remove(tmpPath);
        st = Status::failure(QStringLiteral("Die Memodatei \"%1\" kann nicht ersetzt werden.").arg(memoPath));
    }
    Result<std::unique_ptr<MemoFile>> reopened = openFptFile(memoPath, false);
    if (!reopened.ok()) return reopened.status();
    memo = std::move(reopened).value();
    memoRegistration = fs::OpenFileRegistration(memoPath);  // a new file, a new inode
    if (!st.ok()) return st;
    size_t next = 0;
    for (std::uint32_t r = 1; r <= count; ++r) {
        Result<QByteArray> image = readRecord(r);
        if (!image.ok()) return image.status();
        QByteArray changed = *image;
        for (int index : memoFields)
            encodeMemoBlock(header.fields[static_cast<size_t>(index)], blocks[next++], changed.data());
        if (changed != *image) {
            st = file->write(recordOffset(r), changed);
            if (!st.ok()) return st;
        }
    }
    return Status::success();
}

namespace {

// The records moved where they lie, over the deleted ones: only for a table nobody else reads,
// whose records may stand twice while they move (a kill then leaves only the builder's copy).
Status packInPlace(Table& table, Table::Impl& t) {
    Status st = t.flush();
    // The records move under their entries until the tags are rebuilt.
    if (st.ok() && !t.tags.empty()) st = t.noteInFlight(CdxFile::kEveryTag);
    if (!st.ok()) return st;
    std::uint32_t out = 0;
    for (std::uint32_t r = 1; r <= t.count; ++r) {
        Result<QByteArray> image = t.readRecord(r);
        if (!image.ok()) return image.status();
        if (recordDeleted(image->constData())) continue;
        ++out;
        if (out != r) {
            st = t.file->write(t.recordOffset(out), *image);
            if (!st.ok()) return st;
        }
    }
    t.count = out;
    st = t.file->write(t.recordOffset(out + 1), QByteArray(1, '\x1A'));
    if (st.ok()) st = t.file->truncate(t.recordOffset(out + 1) + 1);
    if (st.ok()) st = t.writeCounters();
    if (!st.ok()) return st;
    // A memo file that cannot be packed (a damaged block) stays as it is; the records and
    // indexes are packed all the same, and the failure is reported.
    const Status memos = t.packMemos();
    st = table.reindex();
    if (st.ok()) st = table.goTop();
    return memos.ok() ? st : memos;
}

OrderDefinition definitionOf(const TagRuntime& tag) {
    return {tag.tagDef.name, tag.tagDef.keyExpression, tag.tagDef.forExpression, tag.tagDef.unique,
            tag.tagDef.descending};
}

}  // namespace

// The records are not packed where they lie: a kill while they move would leave some of them
// twice. The table's files are copied into a set of its own beside it, packed and indexed there,
// and that set takes the table's place by the engine's swap (table_swap.h), which leaves the old
// set or the new one whole at every point a kill can hit. The work area then goes on, on the
// new files, with its order, scope and filter, and tags of further index files built anew.
Status Table::pack() {
    Impl& t = *d_;
    Status st = t.ensureExclusive(QStringLiteral("PACK"));
    if (st.ok()) st = t.flush();
    if (!st.ok()) return st;
    const QString base = t.path.left(t.path.size() - QFileInfo(t.path).suffix().size() - 1);
    const QString packed = base + QStringLiteral("~PK");
    const QString memoExtension =
        t.header.memoKind() == MemoKind::Dbt ? QStringLiteral(".DBT") : QStringLiteral(".FPT");
    const QString production = QFileInfo(resolveExisting(companionPath(t.path, "CDX"))).absoluteFilePath();

    // What the work area had, to be had again on the new files.
    std::vector<OrderDefinition> ownTags;
    std::vector<std::pair<OrderDefinition, QString>> furtherTags;  // (tag, its index file)
    for (const TagRuntime& tag : t.tags) {
        const QString file = QFileInfo(tag.file->path()).absoluteFilePath();
        if (file.compare(production, Qt::CaseInsensitive) == 0)
            ownTags.push_back(definitionOf(tag));
        else
            furtherTags.emplace_back(definitionOf(tag), tag.file->path());
    }
    const QString orderName = t.order > 0 ? t.tags[static_cast<std::size_t>(t.order - 1)].tagDef.name : QString();
    const QString filterText = filter();
    const QByteArray scopeTop = t.scopeTop, scopeBottom = t.scopeBottom;
    const bool hasScopeTop = t.hasScopeTop, hasScopeBottom = t.hasScopeBottom;

    // The files as they are, byte for byte (memo blocks keep their types); the copy's index is
    // built after its pack.
    dropNewSet(packed, memoExtension);
    st = fs::copyFile(t.path, packed + QStringLiteral(".DBF"), false);
    if (st.ok() && t.memo)
        st = fs::copyFile(resolveExisting(companionPath(t.path, t.header.memoKind() == MemoKind::Dbt ? "DBT" : "FPT")),
                          packed + memoExtension, false);
    if (st.ok()) {
        OpenOptions alone;
        alone.shared = false;
        Result<std::unique_ptr<Table>> copy = Table::open(packed + QStringLiteral(".DBF"), alone);
        st = copy.status();
        if (st.ok()) st = packInPlace(**copy, *(*copy)->d_);
        for (const OrderDefinition& tag : ownTags)
            if (st.ok()) st = (*copy)->createOrder(tag);
        if (copy.ok()) {
            const Status closed = (*copy)->close();
            if (st.ok()) st = closed;
        }
    }
    if (!st.ok()) {
        // The old set is untouched: the work area goes on as it was.
        dropNewSet(packed, memoExtension);
        return st;
    }

    // The table stays held from this work area's close to the swap, so nobody opens it between.
    Result<TableHold> hold = TableHold::handOver(*this);
    if (!hold.ok()) {
        dropNewSet(packed, memoExtension);
        return hold.status();
    }
    const QString path = t.path;
    st = t.doClose();
    if (st.ok()) st = replaceTableFiles(path, packed, *hold, memoExtension);
    if (!st.ok()) {
        dropNewSet(packed, memoExtension);
        // The old set stands whole under its name; the work area opens it again.
    }
    OpenOptions exclusive;
    exclusive.shared = false;
    Result<std::unique_ptr<Table>> reopened = Table::open(path, exclusive);
    hold.value().release();
    if (!reopened.ok()) {
        const QString why = reopened.message();
        return Status::failure(
            st.ok() ? QStringLiteral("Die Tabelle \"%1\" ist gepackt, kann aber nicht wieder geöffnet werden: %2")
                          .arg(path, why)
                    : st.message() + QStringLiteral("\r\n") + why);
    }
    // The closed work area goes with the opened table object; this one works on the new files.
    std::swap(d_, (*reopened)->d_);
    Status again = Status::success();
    for (const auto& [tag, file] : furtherTags)
        if (again.ok()) again = createOrder(tag, file);
    if (again.ok()) again = setOrder(orderName);
    if (again.ok() && (hasScopeTop || hasScopeBottom)) {
        d_->scopeTop = scopeTop;
        d_->scopeBottom = scopeBottom;
        d_->hasScopeTop = hasScopeTop;
        d_->hasScopeBottom = hasScopeBottom;
    }
    if (again.ok()) again = setFilter(filterText);
    if (again.ok()) again = goTop();
    return st.ok() ? again : st;
}

Status Table::zap() {
    Impl& t = *d_;
    Status st = t.ensureExclusive(QStringLiteral("ZAP"));
    if (!st.ok()) return st;
    t.dirty = t.keysPending = false;
    t.pendingMemos.clear();
    if (!t.tags.empty() && (st = t.noteInFlight(CdxFile::kEveryTag), !st.ok())) return st;
    t.count = 0;
    st = t.file->truncate(t.header.headerLength);
    if (st.ok()) st = t.file->write(t.header.headerLength, QByteArray(1, '\x1A'));
    if (st.ok()) st = t.writeCounters();
    if (st.ok() && t.memo) st = t.memo->clear();
    if (!st.ok()) return st;
    st = reindex();
    if (!st.ok()) return st;
    return goTop();
}

}  // namespace platform::xbase
