// PACK and ZAP: a table we hold alone loses its deleted records, or all of them.
#include "platform/xbase/fpt_file.h"
#include "platform/xbase/table_impl.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace platform::xbase {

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

Status Table::pack() {
    Impl& t = *d_;
    Status st = t.ensureExclusive(QStringLiteral("PACK"));
    if (!st.ok()) return st;
    st = t.flush();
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
    st = reindex();
    if (st.ok()) st = goTop();
    return memos.ok() ? st : memos;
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
