// Byte-range locks between processes on open-file-description locks (F_OFD_SETLK).
//
// An OFD lock belongs to the open file description, not to the process: two opens of the
// same file in one process conflict like two processes do, closing one descriptor does not
// drop the locks of another, and the locks hold over NFS like POSIX locks. Locks may lie
// beyond the end of the file; xBase engines lock virtual bytes there so that readers are
// never blocked by a lock on the data itself.
#pragma once

#include "platform/base/result.h"

#include <cstdint>

namespace platform::xbase {

enum class LockMode { Shared, Exclusive };

// Tries once. true: the range is now held in `mode`; false: another open file description
// holds a conflicting lock. A failure is an error of the lock call itself.
Result<bool> tryLockRange(int fd, std::int64_t start, std::int64_t length, LockMode mode);

// Retries until the lock is taken or `timeoutMs` has passed (then false). Waits by polling,
// so a stuck holder cannot block the caller forever.
Result<bool> lockRangeWait(int fd, std::int64_t start, std::int64_t length, LockMode mode, int timeoutMs);

// Releases the range (no error when nothing was held).
Status unlockRange(int fd, std::int64_t start, std::int64_t length);

// Whether another open file description holds a lock that conflicts with `mode` on the range.
Result<bool> rangeLockedByOther(int fd, std::int64_t start, std::int64_t length, LockMode mode);

}  // namespace platform::xbase
