#include "data/pagecheck/disk_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qv::data::pagecheck {

namespace {

// The reader table at LMDB's default of 126 readers; a larger file LMDB takes as it is.
constexpr off_t kLockTableBytes = 8192;
constexpr unsigned long long kNearlyFullBytes = 64 * 1024;

}  // namespace

int reserveLockFile(const std::string& dataPath) {
    const std::string lock = dataPath + "-lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    // A lock file this process cannot write (a read-only directory) is LMDB's to report.
    if (fd < 0) return errno == ENOSPC ? ENOSPC : 0;
    struct stat st{};
    int rc = ::fstat(fd, &st) != 0 ? errno : 0;
    // posix_fallocate gives blocks to the holes of a file cut short or sparse, and leaves
    // what is there as it is.
    if (rc == 0) rc = ::posix_fallocate(fd, 0, std::max<off_t>(st.st_size, kLockTableBytes));
    ::close(fd);
    return rc == EOPNOTSUPP || rc == EINVAL ? 0 : rc;
}

bool diskNearlyFull(const std::string& path) {
    struct statvfs st{};
    if (::statvfs(path.c_str(), &st) != 0) {
        const auto slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        if (::statvfs(dir.c_str(), &st) != 0) return false;
    }
    // The blocks kept for root count for a process that may use them.
    const auto blocks = ::geteuid() == 0 ? st.f_bfree : st.f_bavail;
    return static_cast<unsigned long long>(blocks) * st.f_frsize < kNearlyFullBytes;
}

int writeFailureCause(int rc, const std::string& path) {
    return rc == EIO && diskNearlyFull(path) ? ENOSPC : rc;
}

}  // namespace qv::data::pagecheck
