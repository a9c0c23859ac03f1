/*
 * Sets up a compound index, either by writing a minimal new file or by reading an existing one,
 * and hands out cursors on its tags. Both factories fill an Impl step by step (descriptor, sync
 * state, file size, then pages or tag list) and wrap it in a CdxFile only after each step has
 * succeeded, so a caller gets a usable object or a failure text. Later calls work through that
 * Impl, whose address each cursor keeps.
 */
#include "platform/xbase/cdx_file.h"

#include "platform/base/byte_order.h"
#include "platform/base/system_detail.h"
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/dbf_io.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace platform::xbase {

using namespace cdx;
using byte_order::writeLe32;

CdxFile::CdxFile(std::unique_ptr<Impl> d) : d_(std::move(d)) {}

CdxFile::~CdxFile() {
    // A destructor cannot report: whoever needs the write-back's outcome flushes or closes first.
    if (d_ && !d_->readOnly) (void)d_->writeBack();
}

Result<std::unique_ptr<CdxFile>> CdxFile::create(const QString& nativePath) {
    auto d = std::make_unique<Impl>();
    d->path = nativePath;
    d->fd =
        ::open(QFile::encodeName(nativePath).constData(), O_RDWR | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (d->fd < 0) {
        // errno is copied first, because building the message below makes calls that may overwrite
        // it.
        const int err = errno;
        return Status::failure(QStringLiteral("Die Indexdatei %1 kann nicht angelegt werden").arg(nativePath) +
                               platform::errnoDetail(err));
    }
    if (Result<int> regular = io::regularOnly(d->fd, nativePath); !regular.ok()) {
        d->fd = -1;
        return Status::failure(regular.message());
    }
    d->fileSync.emplace(d->fd, nativePath, true);
    d->fileSize = kHeaderSize;
    // The truncated file has no bytes to read yet, so both 512-byte pages of the header start as
    // cache entries marked dirty.
    for (std::uint32_t off : {0u, kPageSize}) d->markDirty(off, d->cache[off]);
    TagHeader h;
    h.freeList = kNone;
    h.keyLength = kTagNameLength;
    h.options = kDirectoryOptions;
    // The directory's root page is allocated before the header is written, because the header
    // stores its offset.
    auto rootOff = d->allocate();
    if (auto failed = rootOff.failure()) return *failed;
    h.root = *rootOff;
    {
        auto p = d->mutablePage(0);
        if (auto failed = p.failure()) return *failed;
        writeLe32(*p + 4, kNone);
    }
    if (auto failed = d->writeHeader(0, h).failure()) return *failed;
    {
        // The writers' journal, empty, with its mark: nobody else has the new file yet.
        auto p = d->mutablePage(kPageSize);
        if (auto failed = p.failure()) return *failed;
        writeLe32(*p + (kJournalOffset - kPageSize), kJournalMark);
        d->journalMarked = true;
    }
    Node root;
    root.offset = *rootOff;
    root.attr = kAttrRoot | kAttrLeaf;
    if (auto failed = d->writeNode(root, Tree{}).failure()) return *failed;
    if (auto failed = d->writeBack().failure()) return *failed;
    return std::unique_ptr<CdxFile>(new CdxFile(std::move(d)));
}

Result<std::unique_ptr<CdxFile>> CdxFile::open(const QString& nativePath, bool readOnly) {
    auto d = std::make_unique<Impl>();
    d->path = nativePath;
    d->readOnly = readOnly;
    // O_NONBLOCK lets the open of a FIFO for reading return at once, so that the check for a
    // regular file below gets its turn.
    d->fd = ::open(QFile::encodeName(nativePath).constData(), (readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC);
    if (d->fd < 0) {
        const int err = errno;
        return Status::failure(QStringLiteral("Die Indexdatei %1 kann nicht geöffnet werden").arg(nativePath) +
                               platform::errnoDetail(err));
    }
    if (Result<int> regular = io::regularOnly(d->fd, nativePath); !regular.ok()) {
        d->fd = -1;
        return Status::failure(regular.message());
    }
    d->fileSync.emplace(d->fd, nativePath, !readOnly);
    struct stat st {};
    if (::fstat(d->fd, &st) != 0) return d->ioError(QStringLiteral("Dateigröße unbekannt"));
    // Rounds down to whole pages: a file of 5000 bytes counts as 9 pages, 4608 bytes, and the
    // incomplete tenth is left out.
    d->fileSize = std::uint64_t(st.st_size) / kPageSize * kPageSize;
    if (d->fileSize < kHeaderSize + kPageSize) return d->corrupt(QStringLiteral("Die Datei ist zu kurz."));
    // Page offsets have 32 bits, and 0xFFFFFE00 is the greatest multiple of 512 that fits in them.
    if (d->fileSize > 0xFFFFFE00ull) d->fileSize = 0xFFFFFE00ull;
    if (auto failed = d->loadTags().failure()) return *failed;
    if (auto failed = d->takeLength().failure()) return *failed;
    return std::unique_ptr<CdxFile>(new CdxFile(std::move(d)));
}

const QString& CdxFile::path() const { return d_->path; }
bool CdxFile::readOnly() const { return d_->readOnly; }

FileSync& CdxFile::fileSync() { return *d_->fileSync; }

Result<CdxCursor> CdxFile::cursor(const QString& tagName) {
    auto tag = d_->requireTag(tagName);
    if (auto failed = tag.failure()) return *failed;
    auto s = std::make_unique<CdxCursor::State>();
    s->impl = d_.get();
    s->tree = (*tag)->tree;
    s->tagDef = (*tag)->tagDef;
    return CdxCursor(std::move(s));
}

}  // namespace platform::xbase
