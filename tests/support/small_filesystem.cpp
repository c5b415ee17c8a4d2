/*
 * Mounts a size-limited tmpfs and uses up its space on demand with a filler file inside it. The
 * constructor records either success or the reason for failure, and the destructor unmounts only
 * what was mounted. leaveFree first drops the old filler, then writes until freeBytes reports few
 * enough bytes.
 */
#include "tests/support/small_filesystem.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qv::test {

namespace fs = std::filesystem;

SmallFilesystem::SmallFilesystem(const fs::path& at, std::uint64_t bytes) : at_(at), filler_(at / ".filler") {
    std::error_code ec;
    fs::create_directories(at_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_ = std::string("cannot mount a small file system (") + std::strerror(errno) + ")";
        return;
    }
    mounted_ = true;
}

SmallFilesystem::~SmallFilesystem() {
    if (!mounted_) return;
    // A program of the test may still be closing its files: a busy mount goes lazily.
    if (::umount2(at_.c_str(), 0) != 0) ::umount2(at_.c_str(), MNT_DETACH);
}

std::uint64_t SmallFilesystem::freeBytes() const {
    struct statvfs st{};
    // A failed query counts as no space, which also ends the loop in leaveFree.
    if (::statvfs(at_.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

void SmallFilesystem::empty() {
    std::error_code ec;
    fs::remove(filler_, ec);
}

void SmallFilesystem::leaveFree(std::uint64_t bytes) {
    empty();
    const int fd = ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'f');
    while (freeBytes() > bytes) {
        // Measured anew each round because space goes in whole blocks. With 4096-byte blocks,
        // 20480 free and 10000 wanted, two full writes leave 12288; the last writes 2288 bytes but
        // takes a block, leaving 8192.
        const std::uint64_t over = freeBytes() - bytes;
        const std::size_t n = over < block.size() ? static_cast<std::size_t>(over) : block.size();
        if (::write(fd, block.data(), n) <= 0) break;
    }
    ::close(fd);
}

}  // namespace qv::test
