/*
 * Takes, drops and probes byte-range locks by filling one struct flock and handing it to fcntl; no
 * lock state is kept here, the kernel holds it all.
 */
#include "platform/locks/ofd_lock.h"

#include <fcntl.h>
#include <cerrno>
#include <cstring>

namespace qv::platform {
namespace {

struct flock makeLock(short type, std::uint64_t offset, std::uint64_t length) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;  // required by F_OFD_*
    return fl;
}

}  // namespace

LockResult ofdLock(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind, bool wait) {
    struct flock fl = makeLock(kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length);
    // A signal can interrupt the blocking wait (EINTR), so the same request is issued again; a
    // conflict, which fcntl reports as EAGAIN or EACCES, becomes Busy.
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return LockResult::Acquired;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return LockResult::Busy;
        return LockResult::Error;
    }
}

bool ofdUnlock(int fd, std::uint64_t offset, std::uint64_t length) {
    struct flock fl = makeLock(F_UNLCK, offset, length);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool ofdIsLockedByOther(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind) {
    struct flock fl = makeLock(kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    // F_OFD_GETLK overwrites fl with a conflicting lock, or sets l_type to F_UNLCK when the
    // requested lock could be placed.
    return fl.l_type != F_UNLCK;
}

}  // namespace qv::platform
