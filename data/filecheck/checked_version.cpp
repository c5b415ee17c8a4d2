/*
 * Answers whether a file version was already found sound, from two places asked in turn: a map in
 * this process, then a one-line text file beside the data file. versionOf turns a stat result and
 * a transaction id into the version; rememberChecked stores it in both places, and checkedBefore
 * copies a matching stamp into the map. The map is shared by the whole process under its mutex,
 * while the file work is done outside that lock. fileSystemNow stands apart and gives callers a
 * time to compare a version's times with.
 */
#include "data/filecheck/checked_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace qv::data::filecheck {

namespace {

struct Remembered {
    std::mutex mutex;
    // Keyed by device and inode, so a file reached by two paths has one entry, and a newer version
    // replaces the older one.
    std::map<std::pair<std::uint64_t, std::uint64_t>, FileVersion> seen;
};

Remembered& remembered() {
    static Remembered r;
    return r;
}

// One line of numbers; a stamp that does not read as one is no stamp.
std::string stampText(const FileVersion& v) {
    // Six numbers of at most 20 characters, the 13 of the heading, five spaces and the line end
    // come to 139, so 200 never cuts the text.
    char text[200];
    std::snprintf(text, sizeof text, "qv-checked 1 %llu %llu %llu %lld %lld %llu\n",
                  static_cast<unsigned long long>(v.device), static_cast<unsigned long long>(v.inode),
                  static_cast<unsigned long long>(v.size), static_cast<long long>(v.modified),
                  static_cast<long long>(v.changed), static_cast<unsigned long long>(v.txnId));
    return text;
}

std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

std::string stampPath(const std::string& path) { return path + "-checked"; }

void removeStamp(const std::string& path) { ::unlink(stampPath(path).c_str()); }

std::int64_t fileSystemNow(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    // Unnamed where the file system allows it, so that nothing is left behind by a kill.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string named;
    // EACCES and EROFS would stop a named file as well; after other errors, such as a file system
    // without O_TMPFILE, it is worth trying.
    if (fd < 0 && errno != EACCES && errno != EROFS) {
        named = stampPath(path) + ".now" + std::to_string(::getpid());
        fd = ::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // When O_EXCL fails the name may be another's file, so it is forgotten and the unlink
        // below leaves that file alone.
        if (fd < 0) named.clear();
    }
    struct stat st{};
    const bool read = fd >= 0 && ::fstat(fd, &st) == 0;
    if (fd >= 0) ::close(fd);
    if (!named.empty()) ::unlink(named.c_str());
    if (read) return nanoseconds(st.st_mtim);
    // Coarse enough for any file system's time granularity.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now) - std::int64_t(2) * 1000000000;
}

std::optional<FileVersion> versionOf(const std::string& path, std::uint64_t txnId) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return versionOf(st, txnId);
}

FileVersion versionOf(const struct stat& st, std::uint64_t txnId) {
    FileVersion v;
    v.device = st.st_dev;
    v.inode = st.st_ino;
    v.size = static_cast<std::uint64_t>(st.st_size);
    v.modified = nanoseconds(st.st_mtim);
    v.changed = nanoseconds(st.st_ctim);
    v.txnId = txnId;
    return v;
}

bool checkedBefore(const std::string& path, const FileVersion& version) {
    {
        Remembered& r = remembered();
        std::lock_guard lock(r.mutex);
        auto it = r.seen.find({version.device, version.inode});
        if (it != r.seen.end() && it->second == version) return true;
    }
    const int fd = ::open(stampPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char text[200];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    const std::string expected = stampText(version);
    // The bytes are compared, not parsed. A longer stamp fails on its length, because the buffer
    // has room for more than the expected text.
    if (n != static_cast<ssize_t>(expected.size()) || expected.compare(0, expected.size(), text, expected.size()) != 0)
        return false;
    Remembered& r = remembered();
    std::lock_guard lock(r.mutex);
    r.seen[{version.device, version.inode}] = version;
    return true;
}

void rememberChecked(const std::string& path, const FileVersion& version) {
    {
        Remembered& r = remembered();
        std::lock_guard lock(r.mutex);
        r.seen[{version.device, version.inode}] = version;
    }
    // Written aside and renamed over the old stamp, so that a reader never sees half of one.
    const std::string stamp = stampPath(path);
    const std::string temp = stamp + "." + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    const std::string text = stampText(version);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    // A short write or failed rename drops the temporary file and keeps whatever stamp was there;
    // the map already holds the version.
    if (!written || ::rename(temp.c_str(), stamp.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace qv::data::filecheck
