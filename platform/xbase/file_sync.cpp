#include "platform/xbase/file_sync.h"

#include "platform/xbase/dbf_io.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>

namespace platform::xbase {
namespace {

// File systems whose fdatasync always ends with a flush of the device and that write the
// blocks of a file's existing allocation in place. Copy-on-write file systems (btrfs) move
// overwritten blocks, and that move is metadata only their own sync commits.
bool overwritesInPlace(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return false;
    if (fs.f_type != EXT4_SUPER_MAGIC && fs.f_type != XFS_SUPER_MAGIC) return false;  // ext2/3 share ext4's
    // A file whose data goes through the journal is durable only when the journal commits,
    // which another file's sync need not do.
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_JOURNAL_DATA_FL)) return false;
    return true;
}

std::int64_t lengthOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

}  // namespace

FileSync::FileSync(int fd, QString path, bool unsynced) : fd_(fd), path_(std::move(path)), unsynced_(unsynced) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && overwritesInPlace(fd)) {
        inPlace_ = true;
        device_ = st.st_dev;
    }
}

Status FileSync::sync() { return syncNow(inPlace_); }

Status FileSync::syncNow(bool noteLength) {
    if (!unsynced_) return Status::success();
    // The length before the sync: the sync makes the allocation up to it durable, whoever
    // wrote it (another process may make the file longer meanwhile).
    const std::int64_t length = noteLength ? lengthOf(fd_) : -1;
    if (Status st = io::syncData(fd_, path_); !st.ok()) return st;
    ++syncCount_;
    durableLength_ = length;
    unsynced_ = false;
    return Status::success();
}

bool FileSync::flushedWith(const FileSync& last) const {
    // Same length as at the last sync: nothing was allocated since (files here never have
    // holes, and a truncation forgets the length), so only blocks already durable changed.
    return inPlace_ && last.inPlace_ && device_ == last.device_ && durableLength_ >= 0 &&
           lengthOf(fd_) == durableLength_;
}

Status FileSync::waitForWriteback() {
    // Waits for writeback already under way (it may hold older contents), writes what is
    // dirty and waits until the device has it.
    constexpr unsigned kFlags = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    int rc;
    do rc = ::sync_file_range(fd_, 0, 0, kFlags);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return Status::failure(io::errorText(QStringLiteral("Die Daten können nicht gesichert werden:"), path_, errno));
    return Status::success();
}

Status FileSync::syncTogether(const std::vector<FileSync*>& files) {
    std::vector<FileSync*> due;
    for (FileSync* f : files)
        if (f->unsynced_) due.push_back(f);
    if (due.empty()) return Status::success();
    // The file synced last (or alone) is in a commit the table, which never leans on another
    // file's flush: its length is not looked at, which spares each commit a system call (an
    // index or memo file synced last only syncs itself once more the next time).
    if (due.size() == 1) return due.front()->syncNow(false);
    // The writes of all files go to the disk together; each sync or wait that follows then
    // only waits (on a disk whose cost is the flush, syncs on threads at the same time only
    // queue behind each other). A hint: its failure shows in the sync or wait.
    for (FileSync* f : due) (void)::sync_file_range(f->fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    FileSync& last = *due.back();
    std::vector<FileSync*> riders;
    for (std::size_t i = 0; i + 1 < due.size(); ++i) {
        FileSync& f = *due[i];
        if (f.flushedWith(last)) {
            if (Status st = f.waitForWriteback(); !st.ok()) return st;
            riders.push_back(&f);
        } else if (Status st = f.sync(); !st.ok()) {
            return st;
        }
    }
    if (Status st = last.syncNow(false); !st.ok()) return st;
    for (FileSync* f : riders) f->unsynced_ = false;
    return Status::success();
}

}  // namespace platform::xbase
