// FoxPro compound index files (.CDX).
//
// A CdxFile is one compound index: 512-byte pages, a 1024-byte file header that is at the same
// time the header of the tag directory (a compact index whose keys are the tag names and whose
// record numbers are the offsets of the tag headers), and per tag a 1024-byte tag header and a
// B+ tree of interior and compressed leaf pages. The layout is the documented FoxPro one, so
// other xBase engines read and write the files we write and the reverse.
//
// The caller evaluates key and FOR expressions; this class stores their text and works on key
// bytes only (see index_key.h for how values become keys). Keys of a tag have the tag's key
// length; a shorter character key is padded with blanks, any other length is an error.
//
// Every tag keeps its entries in ascending (key, record number) order on disk; a descending tag
// is read backwards by its cursors, so first() is the greatest key. A unique tag holds at most
// one entry per key: the first record inserted for a key wins, a later insert of the same key is
// ignored (insertKey() answers false).
//
// Pages are cached in memory (a bounded cache: memory does not grow with the file) and written
// back by flush() (and by the destructor). Another process may change the file between our
// reads; whoever knows so (the work area, after taking its lock, asks changedOnDisk()) calls
// invalidate(), which writes our pending pages and forgets every cached page and the tag list.
// Sharing a file between processes therefore needs the caller's lock around every change, and a
// flush() before that lock is released.
//
// Writers in flight. A process killed while it changes a record and its keys leaves the file
// behind the table: a record without its entries, entries for values the record no longer
// has, or, killed while its pages go out, trees written in part. So that the next open can
// tell, the file keeps a journal beside the file header (writerSlots()): a writer that owns a
// slot (the table holds a lock for it, which dies with the process) writes there the record it
// is about to change before it writes the record, and a change counter left odd tells of pages
// written in part. Whoever finds a slot whose owner is gone, or the odd counter under the
// writers' lock, mends the record named there, or rebuilds the trees (rebuildTags()).
//
// A damaged file (bad page pointers, cycles, counts out of range, a truncated file) gives a
// failure with a German text; no walk runs longer than the file has pages.
//
// Not thread-safe: one CdxFile per thread. A CdxCursor must not outlive its CdxFile.
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/scratch_pool.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::xbase {

class FileSync;

// What a tag is: name (at most 10 characters, kept upper-case), expressions as text, flags.
struct CdxTagSpec {
    QString name;
    QString keyExpression;
    QString forExpression;  // empty: every record
    bool unique = false;
    bool descending = false;
    IndexKeyType keyType = IndexKeyType::Character;
    int keyLength = 0;  // character keys 1..240; numeric and date 8; logical 1
    // Read back only: false when the file does not record the key type (written by another
    // engine); keyType then says Character until the owner calls CdxFile::setKeyType().
    bool keyTypeRecorded = true;
};

// Whether two tags index alike: the same name, key type and length, flags, and key and FOR
// expressions (blanks outside quotes and the letter case of names aside).
bool sameTagDefinition(const CdxTagSpec& a, const CdxTagSpec& b);

struct CdxKeyEntry {
    QByteArray key;
    std::uint32_t recordNumber = 0;
};

// An allocator whose resize leaves new elements uninitialised: the buffers of a bulk build are
// filled in whole by the threads that cut and sort the keys, so their pages are first touched
// there, side by side, rather than cleared on one thread beforehand. Large buffers come from
// the scratch pool (scratch_pool.h), whose pages the next build of the process takes again.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(scratch::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { scratch::release(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// The keys of a bulk build in one buffer, each of the tag's full key length (a shorter
// character key padded with blanks), with their record numbers: no allocation per key, and a
// builder can fill slices of it on several threads.
struct CdxKeyBlock {
    int keyLength = 0;
    std::vector<char, UninitialisedAllocator<char>> bytes;  // keyLength bytes per key
    std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>> recnos;
    std::size_t size() const { return recnos.size(); }
    const char* key(std::size_t i) const { return bytes.data() + i * std::size_t(keyLength); }
    char* key(std::size_t i) { return bytes.data() + i * std::size_t(keyLength); }
    // Appends one key as CdxFile::addTag() takes it: a character key may be shorter than the
    // tag's, any other must have its length; record number 0 is refused.
    Status append(const CdxTagSpec& tagDef, const QByteArray& key, std::uint32_t recordNumber);
    // The same into entry `index` of a block already that long.
    Status put(std::size_t index, const CdxTagSpec& tagDef, const QByteArray& key, std::uint32_t recordNumber);
};

class CdxCursor;

class CdxFile {
public:
    // Creates a new, empty compound index (an existing file is replaced).
    static Result<std::unique_ptr<CdxFile>> create(const QString& nativePath);
    // Opens an existing one. `nativePath` is a POSIX path (see platform::fs::nativePath).
    static Result<std::unique_ptr<CdxFile>> open(const QString& nativePath, bool readOnly = false);

    ~CdxFile();  // writes pending pages; a failure there is lost, so call flush() first
    CdxFile(const CdxFile&) = delete;
    CdxFile& operator=(const CdxFile&) = delete;

    const QString& path() const;
    bool readOnly() const;

    // The tags in directory (name) order; lookups by name ignore letter case.
    QList<CdxTagSpec> tags() const;
    std::optional<CdxTagSpec> tag(const QString& name) const;

    // Builds a tag from `keys` (any order; sorted here) and replaces a tag of the same name. A
    // tag that indexes alike (sameTagDefinition()) keeps its header and gets a new tree, so that
    // cursors and other processes keep their place; any other gets a new header. A process
    // killed in the middle leaves the tag as it was or as it is to be, its tree possibly half
    // built (writeCutOff() then tells), never a tag directory without it.
    Status addTag(const CdxTagSpec& tagDef, std::vector<CdxKeyEntry> keys);
    // The same from keys in one block of the tag's key length (8 for numeric and date keys, 1
    // for logical ones).
    Status addTagFromBlock(const CdxTagSpec& tagDef, CdxKeyBlock keys);
    // A kill in the middle leaves the tag there or gone, never a directory naming freed pages.
    Status removeTag(const QString& name);
    // Tells the key type of a tag whose file does not record it (see keyTypeRecorded); the owner
    // knows it from the key expression. Changes only how this object reads the tag, not the file.
    Status setKeyType(const QString& tag, IndexKeyType type);

    // Inserts one entry; false when a unique tag already holds the key, or the tag holds this very
    // (key, record number) already (nothing changed).
    Result<bool> insertKey(const QString& tag, const QByteArray& key, std::uint32_t recordNumber);
    // Removes the entry (key, record number); false when the tag does not hold it.
    Result<bool> removeKey(const QString& tag, const QByteArray& key, std::uint32_t recordNumber);

    // A cursor on a tag, positioned nowhere (call first(), last() or seek()). A cursor of a tag
    // that is removed or replaced afterwards gives errors, not entries of another tag.
    Result<CdxCursor> cursor(const QString& tag);

    // Writes pending pages (and the change counter in the header) to the file.
    Status flush();
    // Whether the writes since the last sync are durable, and their sync (once flush() has
    // written the pending pages), alone or with other files (FileSync::syncTogether).
    FileSync& fileSync();
    // Writes pending pages, then forgets the cache and re-reads the tag list.
    Status invalidate();
    // Whether another writer changed the file since we last read or wrote its header (the
    // change counter at offset 8 differs). Cheap: one 4-byte read, none once shared.
    Result<bool> changedOnDisk() const;

    // For a file other processes use at the same time: reads go to a read-only mapping of the
    // file instead of the page cache, so they always see what the file holds; a change of
    // ours stays private until flush(). The file must not shrink while it is open.
    Status shareWithOtherProcesses();
    // Reading without the writers' lock (shared files only). Every writer makes the change
    // counter odd before it writes its pages and even after. beginUnlockedRead() answers
    // false while a writer is at work (take the lock then); else it takes up what others
    // changed and remembers the counter. After the read, unlockedReadHeld() tells whether the
    // counter stayed as it was; if not, the read may have seen pages half written and has to
    // be done again under the lock.
    Result<bool> beginUnlockedRead();
    bool unlockedReadHeld() const;

    // Header fields other engines need and that files of ours written before they were set
    // lack: the tag directory's options (compact, compound, directory) and the start of the
    // FOR expression in each header's expression pool. Answers whether any is wrong and, with
    // `apply`, sets them (written by the next flush; shared files under the writers' lock).
    Result<bool> mendHeaders(bool apply);

    // The writers' journal. Each of kWriterSlots slots holds 0 (nothing in flight), the number
    // of a record whose keys its writer is changing (the tags may lack its entries or hold
    // stale ones), that number with kAppendedRecord (a record appended: entries may be missing,
    // none can be stale), or kEveryTag (any tag may be out of step with the table). A file
    // without the journal's mark (written by another engine, or by us before) reads all 0.
    static constexpr int kWriterSlots = 94;
    static constexpr std::uint32_t kAppendedRecord = 0x80000000u;
    static constexpr std::uint32_t kEveryTag = 0xFFFFFFFFu;
    Result<std::vector<std::uint32_t>> writerSlots();
    // Writes the journal's mark (and clears its slots) in a file without it; under the
    // writers' lock, so that two processes do not both clear it. The slots need the mark.
    Status prepareJournal();
    bool hasJournal();
    // Written to the file at once (not durable: the journal is for processes that die, not for
    // machines that stop) and into a cached copy of its page, if any.
    Status setWriterSlot(int slot, std::uint32_t value);
    // How many times a process entered entries in this file for records it had not written
    // itself (rebuildTags(), or a record mended after its writer died): a writer whose new
    // record's entries were pending meanwhile may find an entry for the record as it was then.
    std::uint32_t mendCount();
    Status countMend();  // under the writers' lock
    // Whether the last writer stopped in the middle of writing its pages (the change counter is
    // odd). Meaningful under the writers' lock or alone with the file.
    bool writeCutOff() const;
    // Rebuilds the tree of every tag in place from `keys` (one list per tag, in tags() order),
    // for a file whose trees may be damaged: the tag directory and the tag headers stay where
    // they are (cursors and other processes keep their tags), every other page is reused, the
    // rest goes to the free list. Counts as a mend (mendCount()).
    Status rebuildTags(std::vector<std::vector<CdxKeyEntry>> keys);
    Status rebuildTagsFromBlocks(std::vector<CdxKeyBlock> keys);

    // Implementation access for cursors and the consistency checker (cdx_check.h).
    struct Impl;
    Impl& impl() { return *d_; }

private:
    explicit CdxFile(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d_;
};

// A position in one tag. Survives changes to the tag: after an insert or remove (ours or,
// after invalidate(), another process's) it finds its place again by its key and record number.
// Positioning calls answer true when the cursor stands on an entry, false at either end
// (then atEntry() is false), and a failure for a damaged file.
class CdxCursor {
public:
    CdxCursor(CdxCursor&&) noexcept;
    CdxCursor& operator=(CdxCursor&&) noexcept;
    ~CdxCursor();

    Result<bool> first();
    Result<bool> last();
    Result<bool> next();
    Result<bool> prev();

    // xBase seek: true when an entry's key equals `key` or, when `key` is shorter than the tag's
    // key length, begins with it; the cursor stands on the first such entry in tag order. When
    // none matches, the cursor stands on the entry that would follow `key` in tag order if
    // `soft` (atEntry() tells whether there is one), else at the end.
    Result<bool> seek(const QByteArray& key, bool soft = false);
    // Positions on exactly (key, record number); false when absent (then at the end).
    Result<bool> seekEntry(const QByteArray& key, std::uint32_t recordNumber);

    bool atEntry() const;
    const QByteArray& key() const;       // the full key of the current entry
    std::uint32_t recordNumber() const;  // 0 when not at an entry
    const CdxTagSpec& tagDef() const;

    struct State;

private:
    friend class CdxFile;
    explicit CdxCursor(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

}  // namespace platform::xbase
