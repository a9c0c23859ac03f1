#include "app/core/help/chm_preflight.h"

#include <QByteArray>
#include <QFile>

#include <chm_lib.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_map>
#include <vector>

namespace marovelion {

namespace {

constexpr char kResetTable[] =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
constexpr char kControlData[] = "::DataSpace/Storage/MSCompressed/ControlData";
// The longest name chmlib has room for; it stops reading a chunk at a longer one.
constexpr quint64 kMaxName = 512;
// chm_open reads the control data into a buffer of this size and gives up on a longer one.
constexpr quint64 kMaxControlData = 0x100;
constexpr quint64 kMinControlData = 0x18;
// chmlib allocates a directory chunk for every look-up, and a buffer of a compressed block and a few
// blocks besides for every read of the compressed section, in the sizes the file declares. Help compilers
// write chunks of 4 KiB and blocks of 32 KiB; LZX, the section's compression, has windows of 2 MiB at most.
constexpr qint64 kMaxChunkSize = 1024 * 1024;
constexpr quint64 kMaxBlockLength = 2 * 1024 * 1024;
constexpr int kMinWindowBits = 15;
constexpr int kMaxWindowBits = 21;
constexpr qsizetype kListingHeader = 0x14;
constexpr qsizetype kIndexHeader = 0x08;

quint32 le32(const QByteArray& bytes, qsizetype at) {
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16 |
           quint32(quint8(bytes[at + 3])) << 24;
}

quint64 le64(const QByteArray& bytes, qsizetype at) {
    return quint64(le32(bytes, at)) | quint64(le32(bytes, at + 4)) << 32;
}

// A number of a directory entry, seven bits a byte, the last byte below 0x80. It wraps as chmlib's does.
bool readNumber(const QByteArray& chunk, qsizetype& at, quint64& value) {
    value = 0;
    while (at < chunk.size()) {
        const quint8 byte = quint8(chunk[at++]);
        value = (value << 7) + (byte & 0x7F);
        if (byte < 0x80) return true;
    }
    return false;
}

// What the control data of the compressed section declares, as chmlib takes it: version 2 counts in units of
// 0x8000 bytes, multiplied in 32 bits.
struct ControlData {
    quint32 resetInterval = 0;
    quint32 windowSize = 0;
    quint32 windowsPerReset = 0;
};

std::optional<ControlData> controlDataOf(const QByteArray& bytes) {
    if (quint64(bytes.size()) < kMinControlData || bytes.mid(4, 4) != "LZXC") return std::nullopt;
    ControlData control{le32(bytes, 0x0C), le32(bytes, 0x10), le32(bytes, 0x14)};
    if (le32(bytes, 0x08) == 2) {
        control.resetInterval <<= 15;
        control.windowSize <<= 15;
    }
    return control;
}

struct Entry {
    QByteArray name;  // up to its first NUL, as chmlib compares it
    quint64 space = 0;
    quint64 start = 0;
    quint64 length = 0;
    qint32 page = -1;  // of an index entry: the chunk it leads to
};

// The entries of a listing (PMGL) or index (PMGI) chunk as chmlib reads them: from the header up to the free
// space at the chunk's end. Nothing when an entry runs past the chunk, which chmlib would read beyond its
// buffer.
std::optional<std::vector<Entry>> entriesOf(const QByteArray& chunk, bool index) {
    const qsizetype header = index ? kIndexHeader : kListingHeader;
    if (chunk.size() < header) return std::nullopt;
    std::vector<Entry> entries;
    const quint32 freeSpace = le32(chunk, 4);
    if (freeSpace > quint32(chunk.size())) return entries;
    const qsizetype end = chunk.size() - qsizetype(freeSpace);
    for (qsizetype at = header; at < end;) {
        quint64 nameLength = 0;
        if (!readNumber(chunk, at, nameLength)) return std::nullopt;
        if (nameLength > kMaxName) return entries;
        if (qsizetype(nameLength) > chunk.size() - at) return std::nullopt;
        Entry entry;
        entry.name = QByteArray(chunk.constData() + at, qsizetype(nameLength));
        if (const qsizetype nul = entry.name.indexOf('\0'); nul >= 0) entry.name.truncate(nul);
        at += qsizetype(nameLength);
        if (index) {
            quint64 page = 0;
            if (!readNumber(chunk, at, page)) return std::nullopt;
            entry.page = qint32(quint32(page));
        } else if (!readNumber(chunk, at, entry.space) || !readNumber(chunk, at, entry.start) ||
                   !readNumber(chunk, at, entry.length)) {
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

class Directory {
public:
    bool open(const QString& path) {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly)) return false;
        size_ = file_.size();
        const QByteArray header = file_.read(0x60);
        if (header.size() < 0x60 || !header.startsWith("ITSF")) return false;
        const quint64 directory = le64(header, 0x48);
        data_ = le32(header, 0x04) == 3 ? le64(header, 0x58) : directory + le64(header, 0x50);
        if (directory > quint64(size_) || !file_.seek(qint64(directory))) return false;
        const QByteArray itsp = file_.read(0x30);
        if (itsp.size() < 0x30 || !itsp.startsWith("ITSP")) return false;
        chunks_ = qint64(directory) + le32(itsp, 0x08);
        chunkSize_ = le32(itsp, 0x10);
        if (chunkSize_ < kListingHeader || chunkSize_ > kMaxChunkSize || chunks_ > size_) return false;
        root_ = qint32(le32(itsp, 0x1C));
        head_ = qint32(le32(itsp, 0x20));
        count_ = le32(itsp, 0x2C);
        return true;
    }

    // chmlib lists the names by following each listing chunk's successor from the first until there is none;
    // the chain ends when it takes no more steps than the directory has chunks in the file.
    bool listingEnds() {
        const qint64 held = std::min<qint64>(count_, (size_ - chunks_) / chunkSize_);
        qint64 steps = 0;
        for (qint32 page = head_; page != -1;) {
            if (page < 0 || page >= held || ++steps > held) return false;
            const std::optional<QByteArray> chunk = chunkAt(page);
            if (!chunk || !entriesOf(*chunk, false)) return false;
            page = qint32(le32(*chunk, 0x10));
        }
        return true;
    }

    // chmlib finds a name by going down from the index's root chunk to the listing chunk that holds it. Each
    // index entry is taken as a way down, whatever name is sought, so that no name can lead back to a chunk it
    // passed, and each listing chunk reached is checked for what chm_open reads through it.
    bool lookupSound() {
        enum State { Open, Done };
        std::unordered_map<qint32, State> seen;
        struct Step {
            qint32 page;
            std::vector<qint32> next;
            std::size_t taken = 0;
        };
        std::vector<Step> path;
        const auto enter = [&](qint32 page) {
            if (page == -1) return true;
            if (const auto it = seen.find(page); it != seen.end()) return it->second == Done;
            const std::optional<QByteArray> chunk = chunkAt(page);
            if (chunk && chunk->startsWith("PMGI")) {
                const std::optional<std::vector<Entry>> entries = entriesOf(*chunk, true);
                if (!entries) return false;
                Step step{page, {}};
                for (const Entry& entry : *entries) step.next.push_back(entry.page);
                seen[page] = Open;
                path.push_back(std::move(step));
                return true;
            }
            seen[page] = Done;
            if (!chunk || !chunk->startsWith("PMGL")) return true;
            const std::optional<std::vector<Entry>> entries = entriesOf(*chunk, false);
            return entries && std::all_of(entries->begin(), entries->end(),
                                          [this](const Entry& entry) { return entrySound(entry); });
        };
        if (!enter(root_ <= -1 ? head_ : root_)) return false;
        while (!path.empty()) {
            Step& step = path.back();
            if (step.taken == step.next.size()) {
                seen[step.page] = Done;
                path.pop_back();
                continue;
            }
            if (!enter(step.next[step.taken++])) return false;
        }
        return true;
    }

private:
    // The chunk chmlib fetches for a page number: it adds the number, sign extended, times the chunk size to the
    // directory's start. A chunk that does not lie whole inside the file is one chmlib cannot fetch.
    std::optional<QByteArray> chunkAt(qint32 page) {
        const qint64 at = chunks_ + qint64(page) * chunkSize_;
        if (at < 0 || at > size_ - chunkSize_ || !file_.seek(at)) return std::nullopt;
        QByteArray chunk = file_.read(chunkSize_);
        if (chunk.size() != chunkSize_) return std::nullopt;
        return chunk;
    }

    // chm_open reads the reset table and the control data of the compressed section before it knows whether
    // that section can be read. An object in a section other than the plain (0) or the compressed one (1) is
    // read through the decoder before it is set up. Control data chm_open cannot take leaves it dividing by
    // values it never read; what it takes must give a window it can divide by.
    bool entrySound(const Entry& entry) {
        if (qstricmp(entry.name.constData(), kResetTable) == 0) return entry.space <= 1;
        if (qstricmp(entry.name.constData(), kControlData) != 0 || entry.space == 1) return true;
        if (entry.space != 0) return false;
        if (entry.length > kMaxControlData) return true;
        const quint64 size = quint64(size_);
        if (entry.length < kMinControlData || data_ > size || entry.start > size - data_ ||
            entry.length > size - data_ - entry.start || !file_.seek(qint64(data_ + entry.start)))
            return false;
        const QByteArray bytes = file_.read(qint64(entry.length));
        const std::optional<ControlData> control =
            bytes.size() == qsizetype(entry.length) ? controlDataOf(bytes) : std::nullopt;
        return control && control->windowSize > 1 && control->resetInterval != 0 &&
               control->resetInterval % (control->windowSize / 2) == 0;
    }

    QFile file_;
    qint64 size_ = 0;
    quint64 data_ = 0;
    qint64 chunks_ = 0;
    qint64 chunkSize_ = 0;
    quint32 count_ = 0;
    qint32 root_ = -1;
    qint32 head_ = -1;
};

// An object of the plain section, whole.
std::optional<QByteArray> plainObject(chmFile* file, const char* name, qsizetype length) {
    chmUnitInfo info;
    QByteArray bytes(length, '\0');
    if (chm_resolve_object(file, name, &info) != CHM_RESOLVE_SUCCESS || info.space != CHM_UNCOMPRESSED ||
        chm_retrieve_object(file, &info, reinterpret_cast<unsigned char*>(bytes.data()), 0, length) != length)
        return std::nullopt;
    return bytes;
}

}  // namespace

bool chmlibMayDecompress(chmFile* file) {
    const std::optional<QByteArray> table = plainObject(file, kResetTable, 0x28);
    if (!table || le64(*table, 0x20) == 0 || le64(*table, 0x20) > kMaxBlockLength) return false;
    const std::optional<QByteArray> bytes = plainObject(file, kControlData, qsizetype(kMinControlData));
    const std::optional<ControlData> control = bytes ? controlDataOf(*bytes) : std::nullopt;
    if (!control || control->windowSize / 2 == 0 ||
        control->resetInterval / (control->windowSize / 2) * control->windowsPerReset == 0)
        return false;
    // The decoder is set up for the window of the size's lowest bit and not at all for one LZX lacks, which
    // chmlib does not look at before it uses the decoder.
    const int windowBits = std::countr_zero(control->windowSize);
    return windowBits >= kMinWindowBits && windowBits <= kMaxWindowBits;
}

bool chmlibMayOpen(const QString& path) {
    Directory directory;
    return directory.open(path) && directory.listingEnds() && directory.lookupSound();
}

}  // namespace marovelion
