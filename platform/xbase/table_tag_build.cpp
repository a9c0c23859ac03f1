// Building tags from the records: CREATE ORDER and REINDEX.
#include "platform/fs/path_map.h"
#include "platform/xbase/parallel_work.h"
#include "platform/xbase/table_impl.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <thread>

namespace platform::xbase {

using internal::companionPath;
using internal::resolveExisting;

Status Table::Impl::buildTag(TagRuntime& tag) {
    Result<CdxKeyBlock> keys = tagKeys(tag);
    if (!keys.ok()) return keys.status();
    return tag.file->addTagFromBlock(tag.tagDef, std::move(keys).value());
}

namespace {

// The key of a tag on one field without a condition, cut from the record image into `key`
// (the field's length); false where a character above 0x7F needs the code page's upper case
// (the expression decides those). Pure, so that slices of the records are cut on every core.
bool cutDirectKey(const DbfField& f, bool upper, const char* record, char* key) {
    std::memcpy(key, record + f.offset, std::size_t(f.def.length));
    if (!upper) return true;
    bool plain = true;
    for (char* c = key; c != key + f.def.length; ++c) {
        if (*c >= 'a' && *c <= 'z')
            *c = static_cast<char>(*c - 'a' + 'A');
        else if (static_cast<unsigned char>(*c) >= 0x80)
            plain = false;
    }
    return plain;
}

}  // namespace

// The entries of a tag for records 1..count.
Result<CdxKeyBlock> Table::Impl::tagKeys(const TagRuntime& tag) {
    CdxKeyBlock keys;
    keys.keyLength = tag.tagDef.keyLength;
    auto incomplete = [&](std::uint32_t r) {
        return Status::failure(QStringLiteral("Der Datensatz %1 von \"%2\" ist unvollständig.").arg(r).arg(path));
    };
    if (tag.directField >= 0 && !tag.condition.isValid() &&
        header.fields[static_cast<size_t>(tag.directField)].def.length == keys.keyLength) {
        // Every record has its entry, in record order: the keys are cut straight into their
        // places, each run of records on every core.
        const DbfField& field = header.fields[static_cast<size_t>(tag.directField)];
        const std::int64_t recordLength = header.recordLength;
        keys.bytes.resize(std::size_t(count) * std::size_t(keys.keyLength));
        keys.recnos.resize(count);
        // The keys of n records from `first` cut on every core; those a character above 0x7F
        // kept from being cut go to the expression afterwards (fixUp), on this thread alone.
        std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> plain;
        auto cut = [&](const char* records, std::uint32_t first, std::uint32_t n) {
            plain.assign(n, 1);
            parallel::slices(n, 16384, [&](std::size_t from, std::size_t to) {
                for (std::size_t i = from; i < to; ++i) {
                    const std::size_t k = std::size_t(first - 1) + i;
                    keys.recnos[k] = first + std::uint32_t(i);
                    plain[i] =
                        cutDirectKey(field, tag.directUpper, records + std::int64_t(i) * recordLength, keys.key(k));
                }
            });
        };
        auto fixUp = [&](const char* records, std::uint32_t first, std::uint32_t n) -> Status {
            for (std::uint32_t i = 0; i < n; ++i) {
                if (plain[i]) continue;
                copyImage(scratch,
                          QByteArray::fromRawData(records + std::int64_t(i) * recordLength, int(recordLength)));
                Result<std::optional<QByteArray>> k = keyOf(tag, scratch, first + i, false);
                if (!k.ok()) return k.status();
                Status put = keys.put(std::size_t(first - 1) + i, tag.tagDef, k->value_or(QByteArray()), first + i);
                if (!put.ok()) return put;
            }
            return Status::success();
        };
        if (count == 0) return keys;
        // The records are read into buffers of the scratch pool rather than cut where a mapping
        // holds them: the first touch of each mapped page costs more than the copy. A large table
        // is read a run ahead on a second thread while the run before is cut.
        const std::uint32_t perRun =
            std::max<std::uint32_t>(1, (2u << 20) / std::max<std::uint32_t>(header.recordLength, 1));
        const bool readAhead = std::int64_t(count) * recordLength >= (std::int64_t(16) << 20);
        std::vector<char, UninitialisedAllocator<char>> runs[2];
        auto readRun = [&](std::uint32_t first, std::vector<char, UninitialisedAllocator<char>>& run) -> Status {
            const std::uint32_t n = std::min(perRun, count - first + 1);
            const std::int64_t length = static_cast<std::int64_t>(n) * recordLength;
            run.resize(static_cast<std::size_t>(length));
            std::int64_t got = 0;
            Status st = file->readPastCache(recordOffset(first), run.data(), length, &got);
            if (!st.ok()) return st;
            if (got < length) return incomplete(first + std::uint32_t(got / recordLength));
            return Status::success();
        };
        if (auto failed = readRun(1, runs[0]).failure()) return *failed;
        for (std::uint32_t first = 1, at = 0; first <= count; first += perRun, at ^= 1) {
            const std::uint32_t n = std::min(perRun, count - first + 1);
            Status next = Status::success();
            auto readNext = [&, at, first] { next = readRun(first + perRun, runs[at ^ 1]); };
            std::thread reader;
            if (count - first + 1 > perRun) {
                if (readAhead)
                    reader = std::thread(readNext);
                else
                    readNext();
            }
            cut(runs[at].data(), first, n);
            if (reader.joinable()) reader.join();
            if (auto failed = next.failure()) return *failed;
            if (auto failed = fixUp(runs[at].data(), first, n).failure()) return *failed;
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
        if (auto failed = st.failure()) return *failed;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t r = first + i;
            if ((static_cast<std::int64_t>(i) + 1) * header.recordLength > got) return incomplete(r);
            copyImage(scratch,
                      QByteArray::fromRawData(run.constData() + static_cast<qsizetype>(i) * header.recordLength,
                                              header.recordLength));
            Result<std::optional<QByteArray>> k = keyOf(tag, scratch, r, false);
            if (auto failed = k.failure()) return *failed;
            if (*k) {
                Status put = keys.append(tag.tagDef, **k, r);
                if (auto failed = put.failure()) return *failed;
            }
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
        if (const QString unfit = internal::unfitFileName(given, QStringLiteral("die Indexdatei")); !unfit.isEmpty())
            return Status::failure(ErrorKind::Refused, unfit);
        if (QFileInfo(given).isRelative() && !given.contains(QLatin1Char('\\')) && !given.contains(QLatin1Char(':')))
            given = QFileInfo(t.path).absolutePath() + QLatin1Char('/') + given;
        Result<QString> native = fs::nativePath(given);
        if (!native.ok()) return native.status();
        cdxPath = *native;
    }
    const bool production =
        QFileInfo(cdxPath).completeBaseName().compare(QFileInfo(t.path).completeBaseName(), Qt::CaseInsensitive) == 0 &&
        QFileInfo(cdxPath).absolutePath() == QFileInfo(t.path).absolutePath();
    st = t.lockIndex(true);
    if (!st.ok()) return st;
    // Meanwhile any tag may be out of step with the table (see the writers' journal).
    const std::uint32_t wasInFlight = t.inFlight;
    Status result = [&]() -> Status {
        Status marked = t.claimWriterSlot(true);
        if (marked.ok()) marked = t.noteInFlight(CdxFile::kEveryTag);
        if (!marked.ok()) return marked;
        // Other work areas may stand in a tag of that name: it may get a new tree, in which they
        // find their place again by key, but not another key or another file.
        auto mayReplace = [&](const IndexFile& f) -> Status {
            const std::optional<CdxTagSpec> existing = f.cdx->tag(tagDef->name);
            if (!existing || (f.cdx->path() == cdxPath && sameTagDefinition(*existing, *tagDef)))
                return Status::success();
            return t.ensureTagNotInUse(tagDef->name, QStringLiteral("neu angelegt"));
        };
        for (const IndexFile& f : t.indexFiles)
            if (Status s = mayReplace(f); !s.ok()) return s;
        Result<IndexFile*> file = t.openIndexFile(cdxPath, true);
        if (!file.ok()) return file.status();
        if (Status s = mayReplace(**file); !s.ok()) return s;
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
