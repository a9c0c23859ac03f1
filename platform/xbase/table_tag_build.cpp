// Building tags from the records: CREATE ORDER and REINDEX.
#include "platform/fs/path_map.h"
#include "platform/xbase/table_impl.h"

#include <QFileInfo>

#include <algorithm>
#include <thread>

namespace platform::xbase {

using internal::companionPath;
using internal::resolveExisting;

Status Table::Impl::buildTag(TagRuntime& tag) {
    Result<std::vector<CdxKeyEntry>> keys = tagKeys(tag);
    if (!keys.ok()) return keys.status();
    return tag.file->addTag(tag.tagDef, std::move(keys).value());
}

namespace {

// The key of a tag on one field without a condition, cut from the record image; empty where a
// character above 0x7F needs the code page's upper case (the expression decides those). Pure,
// so that slices of a run of records are cut on several threads.
bool cutDirectKey(const DbfField& f, bool upper, const char* record, QByteArray* key) {
    *key = QByteArray(record + f.offset, f.def.length);
    if (!upper) return true;
    for (char& c : *key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

// The entries of a tag for records 1..count.
Result<std::vector<CdxKeyEntry>> Table::Impl::tagKeys(const TagRuntime& tag) {
    std::vector<CdxKeyEntry> keys;
    keys.reserve(count);
    const unsigned cores = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    if (tag.directField >= 0 && !tag.condition.isValid() && count >= 2 * 65536 && cores > 1) {
        // The records in runs, read on this thread; each run's keys cut on every core.
        const DbfField& field = header.fields[static_cast<size_t>(tag.directField)];
        constexpr std::uint32_t kBigRun = 65536;
        QByteArray run;
        std::vector<std::uint8_t> plain;
        for (std::uint32_t first = 1; first <= count; first += kBigRun) {
            const std::uint32_t n = std::min(kBigRun, count - first + 1);
            const std::int64_t length = static_cast<std::int64_t>(n) * header.recordLength;
            run.resize(static_cast<qsizetype>(length));
            std::int64_t got = 0;
            Status st = file->read(recordOffset(first), run.data(), length, &got);
            if (!st.ok()) return st;
            if (got < length)
                return Status::failure(QStringLiteral("Der Datensatz %1 von \"%2\" ist unvollständig.")
                                           .arg(first + std::uint32_t(got / header.recordLength))
                                           .arg(path));
            const std::size_t base = keys.size();
            keys.resize(base + n);
            plain.assign(n, 1);
            auto cut = [&](std::uint32_t from, std::uint32_t to) {
                for (std::uint32_t i = from; i < to; ++i) {
                    CdxKeyEntry& e = keys[base + i];
                    e.recordNumber = first + i;
                    plain[i] = cutDirectKey(field, tag.directUpper,
                                            run.constData() + static_cast<qsizetype>(i) * header.recordLength, &e.key);
                }
            };
            std::vector<std::thread> threads;
            for (unsigned c = 1; c < cores; ++c)
                threads.emplace_back(cut, std::uint32_t(std::uint64_t(n) * c / cores), std::uint32_t(std::uint64_t(n) * (c + 1) / cores));
            cut(0, std::uint32_t(n / cores));
            for (std::thread& t : threads) t.join();
            for (std::uint32_t i = 0; i < n; ++i) {
                if (plain[i]) continue;
                copyImage(scratch, QByteArray::fromRawData(run.constData() + static_cast<qsizetype>(i) * header.recordLength,
                                                           header.recordLength));
                Result<std::optional<QByteArray>> k = keyOf(tag, scratch, first + i, false);
                if (!k.ok()) return k.status();
                keys[base + i].key = k->value_or(QByteArray());
            }
        }
        return keys;
    }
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
