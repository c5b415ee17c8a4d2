#pragma once
// Byte-range locks on open file descriptions (F_OFD_SETLK). Unlike classic POSIX locks they
// belong to the open description, not the process: two descriptions opened by one process
// conflict with each other, and the kernel frees them when the last descriptor closes or the
// process dies.

#include <cstdint>

namespace qv::platform {

enum class LockKind { Shared, Exclusive };
enum class LockResult { Acquired, Busy, Error };

// One attempt, or (wait) blocks until granted. A zero length means "to the end of any size".
LockResult ofdLock(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind, bool wait);
// Releases the range; unlocking a range that is not held is not an error.
bool ofdUnlock(int fd, std::uint64_t offset, std::uint64_t length);
// True when another open description holds a lock that conflicts with `kind` on the range.
bool ofdIsLockedByOther(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind);

}  // namespace qv::platform
