// Building tags from the records: CREATE ORDER and REINDEX.
#include "platform/fs/path_map.h"
#include "platform/xbase/table_impl.h"

#include <QFileInfo>

namespace platform::xbase {

using internal::companionPath;
using internal::resolveExisting;

Status Table::Impl::buildTag(TagRuntime& tag) {
    Result<std::vector<CdxKeyEntry>> keys = tagKeys(tag);
    if (!keys.ok()) return keys.status();
    return tag.file->addTag(tag.tagDef, std::move(keys).value());
}

// The entries of a tag for records 1..count.
Result<std::vector<CdxKeyEntry>> Table::Impl::tagKeys(const TagRuntime& tag) {
    std::vector<CdxKeyEntry> keys;
    keys.reserve(count);
    // The records in runs of many at a time: one read each run, whatever the open mode.
    constexpr std::uint32_t kRun = 512;
    QByteArray run;
    for (std::uint32_t first = 1; first <= count; first += kRun) {
        const std::uint32_t n = std::min(kRun, count - first + 1);
        const std::int64_t length = static_cast<std::int64_t>(n) * header.recordLength;
        run.resize(static_cast<qsizetype>(length));
        std::int64_t got = 0;
        Status st = file->read(recordOffset(first), run.data(), length, &got);
        if (!st.ok()) return st;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t r = first + i;
            if ((static_cast<std::int64_t>(i) + 1) * header.recordLength > got)
                return Status::failure(QStringLiteral("Der Datensatz %1 von \"%2\" ist unvollständig.").arg(r).arg(path));
            copyImage(scratch, QByteArray::fromRawData(run.constData() + static_cast<qsizetype>(i) * header.recordLength,
                                                       header.recordLength));
            Result<std::optional<QByteArray>> k = keyOf(tag, scratch, r, false);
            if (!k.ok()) return k.status();
            if (*k) keys.push_back(CdxKeyEntry{std::move(**k), r});
        }
    }
    return keys;
}

Status Table::createOrder(const OrderDefinition& definition, const QString& indexFile) {
    Impl& t = *d_;
    Status st = t.ensureWritable();
    if (!st.ok()) return st;
    st = t.flush();
    if (!st.ok()) return st;
    Result<CdxTagSpec> tagDef = t.specFor(definition);
    if (!tagDef.ok()) return tagDef.status();

    QString cdxPath;
    if (indexFile.trimmed().isEmpty()) {
        cdxPath = resolveExisting(companionPath(t.path, "CDX"));
    } else {
        QString given = indexFile.trimmed();
        if (QFileInfo(given).suffix().isEmpty()) given += QStringLiteral(".CDX");
        if (QFileInfo(given).isRelative() && !given.contains(QLatin1Char('\\')) && !given.contains(QLatin1Char(':')))
            given = QFileInfo(t.path).absolutePath() + QLatin1Char('/') + given;
        Result<QString> native = fs::nativePath(given);
        if (!native.ok()) return native.status();
        cdxPath = *native;
    }
    const bool production = QFileInfo(cdxPath).completeBaseName().compare(QFileInfo(t.path).completeBaseName(),
                                                                         Qt::CaseInsensitive) == 0 &&
                            QFileInfo(cdxPath).absolutePath() == QFileInfo(t.path).absolutePath();
    st = t.lockIndex(true);
    if (!st.ok()) return st;
    // Meanwhile any tag may be out of step with the table (see the writers' journal).
    const std::uint32_t wasInFlight = t.inFlight;
    Status result = [&]() -> Status {
        Status marked = t.claimWriterSlot(true);
        if (marked.ok()) marked = t.noteInFlight(CdxFile::kEveryTag);
        if (!marked.ok()) return marked;
        Result<IndexFile*> file = t.openIndexFile(cdxPath, true);
        if (!file.ok()) return file.status();
        if (Status s = (*file)->cdx->prepareJournal(); !s.ok()) return s;  // under the lock: see claimWriterSlot()
        // A tag of that name in another open index file goes, too.
        for (IndexFile& f : t.indexFiles)
            if (f.cdx.get() != (*file)->cdx.get() && f.cdx->tag(tagDef->name)) {
                Status s = f.cdx->removeTag(tagDef->name);
                if (!s.ok()) return s;
            }
        Result<TagRuntime> tag = t.compileTag(*tagDef, (*file)->cdx.get());
        if (!tag.ok()) return tag.status();
        Status s = t.refreshCount();
        if (!s.ok()) return s;
        s = t.buildTag(tag.value());
        if (!s.ok()) return s;
        return Status::success();
    }();
    Status un = t.unlockIndex(true);
    if (!result.ok()) return result;
    if (!un.ok()) return un;
    if (t.shared && (st = t.noteInFlight(wasInFlight), !st.ok())) return st;  // alone: until the commit
    if (production && !(t.header.tableFlags & kFlagStructuralIndex)) {
        t.header.tableFlags |= kFlagStructuralIndex;
        const char flags = static_cast<char>(t.header.tableFlags);
        st = t.file->write(28, &flags, 1);
        if (!st.ok()) return st;
    }
    st = t.loadTags();
    if (!st.ok()) return st;
    return setOrder(tagDef->name);
}

Status Table::reindex() {
    Impl& t = *d_;
    if (t.tags.empty()) return Status::success();
    Status st = t.ensureWritable();
    if (!st.ok()) return st;
    st = t.flush();
    if (!st.ok()) return st;
    st = t.lockIndex(true);
    if (!st.ok()) return st;
    const std::uint32_t wasInFlight = t.inFlight;
    Status result = t.claimWriterSlot(true);
    if (result.ok()) result = t.noteInFlight(CdxFile::kEveryTag);
    if (result.ok()) result = t.refreshCount();
    for (TagRuntime& tag : t.tags) {
        if (!result.ok()) break;
        result = t.buildTag(tag);
    }
    Status un = t.unlockIndex(true);
    if (!result.ok()) return result;
    if (!un.ok()) return un;
    if (t.shared && (st = t.noteInFlight(wasInFlight), !st.ok())) return st;
    return t.loadTags();
}

}  // namespace platform::xbase
