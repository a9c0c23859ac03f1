// The durability of one open file's writes (internal): whether anything was written since it
// was last made durable, and the commit of several files at once (table, memo, indexes).
//
// An fdatasync flushes the disk's write cache, and where that flush is the cost (a virtual
// disk, a consumer SSD) one flush per file is most of what a commit of a table with its
// indexes costs. A file whose writes since its last sync only overwrote blocks already
// durable in its allocation (it has not grown or shrunk since) needs no flush of its own:
// once its writeback has completed at the device, the next flush of that device makes it
// durable. syncTogether() relies on that where the file system overwrites such blocks in
// place and a flush covers every write completed before it (ext2/3/4 and XFS, without
// journalled file data): such a file is only written and waited for, and the fdatasync of
// the last file, on the same device, flushes for it. Everywhere else every file gets its own
// fdatasync.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <sys/types.h>
#include <cstdint>
#include <vector>

namespace platform::xbase {

class FileSync {
public:
    // `fd` stays owned by the caller. `unsynced`: the file may hold writes not yet durable.
    FileSync(int fd, QString path, bool unsynced);

    // Every write calls this; a change of the file's length (truncation) calls
    // lengthChanged() instead.
    void written() { unsynced_ = true; }
    void lengthChanged() {
        unsynced_ = true;
        durableLength_ = -1;
    }
    bool unsynced() const { return unsynced_; }

    // fdatasync when anything was written since the last one.
    Status sync();

    // Makes the writes of all `files` durable, the last one's fdatasync last; files with
    // nothing to sync are passed over. After a failure the files not yet durable stay
    // unsynced, so that the next commit tries again.
    static Status syncTogether(const std::vector<FileSync*>& files);

    // How many fdatasyncs this file made: what a commit cost (tests, benchmarks).
    int syncCount() const { return syncCount_; }

private:
    // sync(); `noteLength`: remember the length the sync made durable (see flushedWith()),
    // else forget it.
    Status syncNow(bool noteLength);
    // Whether the flush of `last`'s fdatasync makes this file's writes durable once they
    // have reached the device.
    bool flushedWith(const FileSync& last) const;
    Status waitForWriteback();

    int fd_;
    QString path_;
    bool unsynced_;
    bool inPlace_ = false;  // see the file's comment
    dev_t device_ = 0;
    std::int64_t durableLength_ = -1;  // the length at the last fdatasync; -1: not known
    int syncCount_ = 0;
};

}  // namespace platform::xbase
