// Internals of CdxFile shared by the files that implement it (cdx_*.cpp), its cursors and the
// consistency checker. Not a public API.
#pragma once

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/file_sync.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::xbase::cdx {

constexpr std::uint32_t kPageSize = 512;
constexpr std::uint32_t kHeaderSize = 1024;  // a tag header (and the file header) spans two pages
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr int kLeafDataStart = 24;
constexpr int kLeafDataSize = 488;
constexpr int kInteriorDataStart = 12;
constexpr int kInteriorDataSize = 500;
constexpr std::uint16_t kAttrRoot = 1;
constexpr std::uint16_t kAttrLeaf = 2;
constexpr int kMaxKeyLength = 240;
constexpr int kTagNameLength = 10;
constexpr int kMaxDepth = 64;
constexpr std::uint8_t kOptUnique = 0x01;
constexpr std::uint8_t kOptFor = 0x08;
constexpr std::uint8_t kOptCompact = 0x20;
constexpr std::uint8_t kOptCompound = 0x40;
// Marks the header of a compound index's tag directory; readers that find it missing take the
// directory for a tag and fail on its empty key expression.
constexpr std::uint8_t kOptDirectory = 0x80;
// What every header of a compound index carries: the tag directory's and each tag's.
constexpr std::uint8_t kDirectoryOptions = kOptCompact | kOptCompound | kOptDirectory;
constexpr std::uint8_t kTagOptions = kOptCompact | kOptCompound;
// Header offsets of the expression pool's fields: where the FOR expression starts in the pool
// (it follows the key expression with its NUL; some readers take it for the length of the
// whole pool), the FOR expression's length, where the key expression starts, its length.
constexpr int kForStartField = 0x1F8;
constexpr int kForLengthField = 0x1FA;
constexpr int kKeyStartField = 0x1FC;
constexpr int kKeyLengthField = 0x1FE;

struct Entry {
    QByteArray key;
    std::uint32_t recno = 0;
    std::uint32_t child = 0;  // interior entries only
};

struct Node {
    std::uint32_t offset = kNone;
    std::uint16_t attr = 0;
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::vector<Entry> entries;
    bool leaf() const { return attr & kAttrLeaf; }
    bool root() const { return attr & kAttrRoot; }
};

using NodePtr = std::shared_ptr<const Node>;

struct TagHeader {
    std::uint32_t root = kNone;
    std::uint32_t freeList = kNone;
    std::uint32_t counter = 0;
    int keyLength = 0;
    std::uint8_t options = 0;
    bool descending = false;
    QString keyExpression;
    QString forExpression;
    IndexKeyType keyType = IndexKeyType::Character;
    bool keyTypeRecorded = false;
    // The expression pool's fields as read (see kForStartField).
    int forStart = 0, forPoolLength = 0, keyPoolLength = 0;
};

// One tree in the file: the tag directory (header at 0) or a tag.
struct Tree {
    std::uint32_t header = 0;
    int keyLength = kTagNameLength;
    char fill = ' ';
    bool unique = false;
    bool descending = false;
};

// The keys of a bulk build, all of one width, in one buffer (no allocation per key).
using FlatKeys = CdxKeyBlock;
using Bytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// The writers' journal (see CdxFile::writerSlots) in the second page of the file header, whose
// expression pool the tag directory leaves empty (other engines read there only its two NULs):
// a mark, the count of mends (CdxFile::mendCount), then one 32-bit slot per writer.
constexpr std::uint32_t kJournalOffset = 640;
constexpr std::uint32_t kJournalMark = 0x314A564Bu;  // "KVJ1"
constexpr std::uint32_t kJournalMends = kJournalOffset + 4;
constexpr std::uint32_t kJournalSlots = kJournalOffset + 8;
static_assert(kJournalSlots + 4 * CdxFile::kWriterSlots <= kHeaderSize);

// The end of the free list: -1, as documented, or 0, which other engines write (page 0 is the
// file header and never free).
inline bool endOfFreeList(std::uint32_t offset) { return offset == kNone || offset == 0; }

int interiorCapacity(int keyLength);
// The key of a tag in the tag directory: its name, upper-case, padded with blanks.
QByteArray tagNameKey(const QString& name);
// (key, record number) order of entries.
int compareEntries(const QByteArray& ak, std::uint32_t ar, const QByteArray& bk, std::uint32_t br);

}  // namespace platform::xbase::cdx

namespace platform::xbase {

struct CdxFile::Impl {
    struct Tag {
        std::uint32_t header = 0;
        CdxTagSpec tagDef;
        cdx::Tree tree;
    };

    QString path;
    int fd = -1;
    bool readOnly = false;
    std::uint64_t fileSize = 0;  // logical size: pages we allocated count before they are written
    struct Page {
        std::array<std::uint8_t, cdx::kPageSize> bytes{};
        bool dirty = false;
    };
    std::unordered_map<std::uint32_t, Page> cache;
    // A direct-mapped index in front of the cache: a seek touches the same few pages again and
    // again, and this spares it the hash lookups. Cleared whenever cache entries go.
    static constexpr std::size_t kHotSlots = 1024;
    struct HotSlot {
        std::uint32_t offset = cdx::kNone;
        Page* page = nullptr;
    };
    std::array<HotSlot, kHotSlots> hot{};
    HotSlot& hotSlot(std::uint32_t offset) { return hot[(offset / cdx::kPageSize) & (kHotSlots - 1)]; }
    void forgetHot() { hot.fill(HotSlot{}); }
    // Decoded nodes, so that seeks do not unpack the same leaf again; an entry goes when its
    // page is written or the page cache starts over.
    struct Decoded {
        int keyLength;
        char fill;
        cdx::NodePtr node;
    };
    std::unordered_map<std::uint32_t, Decoded> nodes;
    // The entries of a decoded node the cache let go and nobody else held: the next decode
    // fills them in place, so that a walk over many pages allocates nothing per entry.
    std::vector<cdx::Entry> spareEntries;
    std::vector<std::uint32_t> dirtyList;
    std::optional<FileSync> fileSync;  // from the open on; unsynced until its first sync
    void markDirty(std::uint32_t offset, Page& p) {
        if (!p.dirty) dirtyList.push_back(offset);
        p.dirty = true;
    }
    // Shared with other processes (see CdxFile::shareWithOtherProcesses): clean pages are read
    // from a read-only mapping of the file, which always shows what the file holds now; the
    // cache holds only pages changed here and not yet written.
    bool mapped = false;
    const std::uint8_t* map = nullptr;
    std::uint64_t mapLength = 0;    // what the file held when last looked at
    std::uint64_t mapReserved = 0;  // the length of the mapping
    std::uint32_t readCounter = 0;  // the counter an unlocked read started with
    bool stale = false;             // the last reload failed: the cached view is not to be trusted
    void unmap();
    Status remap();
    std::uint32_t diskCounter() const;
    Result<const std::uint8_t*> mappedPage(std::uint32_t offset);
    Status reload();
    Status takeLength();

    bool journalMarked = false;           // the journal's mark is known to be in the file
    std::vector<std::uint32_t> reusable;  // pages a rebuild in place takes before the free list
    Status writeJournal(std::uint32_t offset, const std::uint8_t* bytes, std::size_t length);
    bool journalPresent();

    // A change that takes more than one write of pages (a tag built, replaced or removed, the
    // trees rebuilt) keeps the change counter odd on disk from its first write to the flush
    // after it: a reader without the lock takes the lock meanwhile, and a process that dies in
    // the middle leaves the trees to be rebuilt (writeCutOff()). Its writes are ordered so that
    // the tag directory and every tag header it names are whole at each of them.
    struct HoldOdd {
        explicit HoldOdd(Impl& d) : d_(d), was_(d.holdOdd) { d.holdOdd = true; }
        ~HoldOdd() { d_.holdOdd = was_; }
        HoldOdd(const HoldOdd&) = delete;
        HoldOdd& operator=(const HoldOdd&) = delete;

    private:
        Impl& d_;
        bool was_;
    };
    bool holdOdd = false;
    bool oddOnDisk = false;  // written while holding it odd: the next flush makes it even

    std::uint64_t generation = 1;  // bumped by every change and invalidate(); cursors re-find themselves
    std::uint32_t knownCounter = 0;
    std::vector<Tag> tags;
    std::unordered_map<std::uint32_t, IndexKeyType> keyTypes;  // told by setKeyType(), by tag header

    ~Impl();

    std::uint64_t pageCount() const { return fileSize / cdx::kPageSize; }
    Failure corrupt(const QString& what) const;
    Failure ioError(const QString& what) const;

    // Pages. The pointer from page() is valid until the next page call.
    Status checkOffset(std::uint32_t offset) const;
    Result<const std::uint8_t*> page(std::uint32_t offset);
    Result<std::uint8_t*> mutablePage(std::uint32_t offset);
    Result<std::uint32_t> allocate();
    Result<std::uint32_t> allocateHeader();
    Status release(std::uint32_t offset);
    Status writeBack();
    Status trimCache();

    Result<cdx::TagHeader> readHeader(std::uint32_t offset);
    // `withPool`: the second page too (the expression pool); the file header's keeps the
    // writers' journal, which only its writers change, so only a new file writes it.
    Status writeHeader(std::uint32_t offset, const cdx::TagHeader& h, bool withPool = true);
    Result<std::uint32_t> rootOf(const cdx::Tree& t);
    Status setRoot(const cdx::Tree& t, std::uint32_t root);

    Result<cdx::Node> readNode(std::uint32_t offset, const cdx::Tree& t);  // a copy to change
    Result<cdx::NodePtr> node(std::uint32_t offset, const cdx::Tree& t);   // shared, read-only
    // The leaf a walk steps onto from `left` (which it lets go): the cached node, else the page
    // decoded outside the cache into the entries of `left` where nobody else holds it, so
    // that a walk over many leaves neither fills the cache nor takes new memory per leaf.
    Result<cdx::NodePtr> stepNode(std::uint32_t offset, const cdx::Tree& t, cdx::NodePtr left);
    void remember(std::uint32_t offset, const cdx::Tree& t, cdx::NodePtr n);
    Result<cdx::Node> decodeNode(std::uint32_t offset, const cdx::Tree& t);
    bool fits(const cdx::Node& n, const cdx::Tree& t) const;
    // `remember`: keep the decoded node for later reads (not worth it for a bulk build).
    Status writeNode(const cdx::Node& n, const cdx::Tree& t, bool remember = true);

    // Descends to the leaf holding the first entry for which `geq` is true (the leaf index may
    // equal the entry count: every entry there is smaller). Fills `path` from root to leaf with
    // the child index taken on each level.
    struct Step {
        cdx::NodePtr node;
        int index = 0;
    };
    // With `rawLeaf`, stops at the leaf without decoding it and stores its offset there.
    Status descend(const cdx::Tree& t, const std::function<bool(const cdx::Entry&)>& geq, std::vector<Step>* path,
                   std::uint32_t* rawLeaf = nullptr);
    // Scans a leaf page in place for the first entry for which geq(key bytes, recno) holds;
    // answers its index (-1 if none) and copies out its key and record number.
    using RawPredicate = std::function<bool(const char* key, std::uint32_t recno)>;
    Result<int> scanLeaf(std::uint32_t offset, const cdx::Tree& t, const RawPredicate& geq, QByteArray* key,
                         std::uint32_t* recno);
    // Checks a leaf page's format and hands each entry, its key whole, to visit(index, key,
    // recno), which answers true to stop there; answers that index, -1 when none stopped.
    template <typename Visit>
    Result<int> walkLeaf(std::uint32_t offset, const std::uint8_t* page, const cdx::Tree& t, Visit&& visit) const;

    // The path to where (key, recno) is or would be, with copies of its nodes to change.
    Status pathToEntry(const cdx::Tree& t, const QByteArray& key, std::uint32_t recno, std::vector<Step>* path,
                       std::vector<cdx::Node>* nodes);
    Result<bool> insert(const cdx::Tree& t, const QByteArray& key, std::uint32_t recno);
    Result<bool> remove(const cdx::Tree& t, const QByteArray& key, std::uint32_t recno);
    // Writes a tree over `sorted` (ascending, without duplicates), leaves packed full from the
    // left; answers its root page.
    Result<std::uint32_t> build(const cdx::Tree& t, const cdx::FlatKeys& sorted);
    // The keys of a bulk build checked against the tag, sorted and without duplicates (one per
    // key in a unique tag).
    Result<cdx::FlatKeys> prepareKeys(const CdxTagSpec& tagDef, std::vector<CdxKeyEntry> keys) const;
    Result<cdx::FlatKeys> prepareKeys(const CdxTagSpec& tagDef, cdx::FlatKeys keys) const;
    // The leaf pages of a build written straight to the end of the file, side by side on the
    // cores, when its pages would be taken from there one after the other anyway; false when
    // they have to come from the free list or a rebuild's old pages.
    Result<bool> writeLeavesAtEnd(const cdx::Tree& t, const cdx::FlatKeys& keys, const cdx::Bytes& trail,
                                  const cdx::Bytes& dup, const std::vector<std::pair<std::size_t, std::size_t>>& groups,
                                  std::vector<std::uint32_t>* offsets);
    void collectPages(const cdx::Tree& t, std::vector<std::uint32_t>* pages);

    Status loadTags();
    const Tag* findTag(const QString& name) const;
    Result<const Tag*> requireTag(const QString& name) const;
    Result<QByteArray> normaliseKey(const Tag& tag, const QByteArray& key) const;
};

struct CdxCursor::State {
    CdxFile::Impl* impl = nullptr;
    cdx::Tree tree;
    CdxTagSpec tagDef;
    bool at = false;
    QByteArray key;
    std::uint32_t recno = 0;
    // Where the entry was found; good while generation equals the file's.
    cdx::NodePtr leaf;  // null while only leafOffset is known (after a seek)
    std::uint32_t leafOffset = cdx::kNone;
    int index = 0;
    std::uint64_t generation = 0;
    std::uint64_t tagSeen = 0;  // the file's generation when the tag was last found in the directory
};

}  // namespace platform::xbase
