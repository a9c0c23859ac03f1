// The writers' journal beside the file header: what each writer has in flight, how often
// entries were mended, and whether the last writer stopped while its pages went out.
#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"

#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform::xbase {

using namespace cdx;
using byte_order::readLe32;
using byte_order::writeLe32;

// Another process's slot may change at any time, so the journal is written with pwrite of its
// own words, never with the page: a page written whole would put back what this process last
// read of the others' slots.
Status CdxFile::Impl::writeJournal(std::uint32_t offset, const std::uint8_t* bytes, std::size_t length) {
    if (readOnly) return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(path));
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, bytes + done, length - done, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ioError(QStringLiteral("Das Schreiberverzeichnis ist nicht schreibbar"));
        done += std::size_t(n);
    }
    // A cached copy of the page (not shared: the cache holds what was read) must not lag behind.
    if (auto it = cache.find(kPageSize); it != cache.end())
        std::memcpy(it->second.bytes.data() + (offset - kPageSize), bytes, length);
    return {};
}

bool CdxFile::Impl::journalPresent() {
    if (journalMarked) return true;
    auto p = page(kPageSize);
    journalMarked = p.ok() && readLe32(*p + (kJournalOffset - kPageSize)) == kJournalMark;
    return journalMarked;
}

bool CdxFile::hasJournal() { return d_->journalPresent(); }

Status CdxFile::prepareJournal() {
    if (d_->journalPresent()) return {};
    std::array<std::uint8_t, kHeaderSize - kJournalOffset> area{};
    writeLe32(area.data(), kJournalMark);
    if (auto s = d_->writeJournal(kJournalOffset, area.data(), area.size()); !s) return s;
    d_->journalMarked = true;
    return {};
}

Result<std::vector<std::uint32_t>> CdxFile::writerSlots() {
    std::vector<std::uint32_t> values(kWriterSlots, 0);
    auto p = d_->page(kPageSize);
    if (auto failed = p.failure()) return *failed;
    if (readLe32(*p + (kJournalOffset - kPageSize)) != kJournalMark) return values;
    for (int i = 0; i < kWriterSlots; ++i) values[std::size_t(i)] = readLe32(*p + (kJournalSlots - kPageSize) + 4 * i);
    return values;
}

Status CdxFile::setWriterSlot(int slot, std::uint32_t value) {
    if (slot < 0 || slot >= kWriterSlots || (!d_->journalPresent() && value != 0))
        return Status::failure(
            QStringLiteral("Die Indexdatei %1 hat keinen Schreiberplatz %2.").arg(d_->path, QString::number(slot)));
    if (!d_->journalPresent()) return {};  // reads 0 anyway
    std::uint8_t b[4];
    writeLe32(b, value);
    return d_->writeJournal(kJournalSlots + 4 * std::uint32_t(slot), b, 4);
}

std::uint32_t CdxFile::mendCount() {
    auto p = d_->page(kPageSize);
    if (!p || readLe32(*p + (kJournalOffset - kPageSize)) != kJournalMark) return 0;
    return readLe32(*p + (kJournalMends - kPageSize));
}

Status CdxFile::countMend() {
    // A file without the journal gets it: a writer that read no count there reads 0.
    if (auto s = prepareJournal(); !s) return s;
    auto p = d_->page(kPageSize);
    if (!p) return p.status();
    std::uint8_t b[4];
    writeLe32(b, readLe32(*p + (kJournalMends - kPageSize)) + 1);
    return d_->writeJournal(kJournalMends, b, 4);
}

bool CdxFile::writeCutOff() const { return d_->diskCounter() & 1u; }

}  // namespace platform::xbase
