#include "platform/settings/ini_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {
namespace {

std::string describe(const std::string& what, const std::filesystem::path& file, int error) {
    return what + " " + file.string() + ": " + std::strerror(error);
}

}  // namespace

Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::optional<mode_t> mode) {
    if (file.empty() || !file.has_filename()) return fail("Cannot write a file without a name");

    // Write through a symbolic link rather than replacing the link with a plain file.
    std::filesystem::path target = file;
    std::error_code ec;
    if (std::filesystem::is_symlink(file, ec)) {
        const auto real = std::filesystem::canonical(file, ec);
        if (!ec) target = real;
    }

    std::optional<mode_t> keep = mode;
    struct stat existing {};
    const bool existed = ::stat(target.c_str(), &existing) == 0;
    if (!keep && existed) keep = existing.st_mode & 07777;

    static std::atomic<unsigned> counter{0};
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::filesystem::path temp =
        dir / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++));

    // A mode given for secrets applies from the first byte, not only after a chmod.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keep ? *keep : 0666);
    if (fd < 0) return fail(describe("Cannot write", file, errno));

    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(describe("Cannot write", file, error));
    };
    // A file someone else owns (an administrator saving a user's file) stays theirs, where the
    // system lets us; otherwise it becomes ours as any rewrite would.
    if (existed && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()))
        (void)!::fchown(fd, existing.st_uid, existing.st_gid);
    if (keep && ::fchmod(fd, *keep) != 0) return abandon(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail(describe("Cannot write", file, error));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail(describe("Cannot replace", file, error));
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

}  // namespace qv::platform
