/*
 * Maps a named segment as a header followed by data, and keeps its users in that header. open()
 * locks the object, checks that the name still leads to it, sizes or verifies it, drops dead users
 * and registers this process; close() takes the same lock, withdraws the registration and removes
 * the name after the last user. Lock() and UnLock() use that lock too, so holding it also keeps
 * openers and closers waiting. read() and write() share one position and take no lock themselves.
 */
#include "platform/ipc/shared_memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {
namespace {

constexpr std::uint32_t kMagic = 0x51564D31;   // "QVM1"
constexpr std::size_t kMaxUsers = 1000;
constexpr std::size_t kMaxName = 200;

// The header page. Only ever changed under the segment's lock, except the share count,
// which is also read without it.
struct Header {
    // Processes map these fields directly, so their order and widths must agree in every program
    // that opens the segment.
    std::uint32_t magic;
    std::uint32_t shareCount;
    std::uint64_t dataSize;
    std::int32_t users[kMaxUsers];   // pids with the segment mapped; 0 = free
};
// The fields take 4 + 4 + 8 + 1000 * 4 = 4016 bytes; more than 1020 users would no longer fit in
// 4096.
static_assert(sizeof(Header) <= SharedMemory::HeaderBytes);

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::string errnoText() { return std::strerror(errno); }

// Byte 0 stands for the whole segment. The lock belongs to the open file description, so two
// handles in one process exclude each other as well. The wait has no time limit, and the zeroed
// l_pid is required for this kind of lock.
bool lockFd(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLKW, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool alive(std::int32_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

std::atomic_ref<std::uint32_t> shareCountOf(Header& h) { return std::atomic_ref<std::uint32_t>(h.shareCount); }

}  // namespace

std::string sharedMemoryName(std::string_view systemName) {
    std::string name(systemName);
    for (char& c : name)
        if (c == '\\' || c == '/') c = '_';
    if (name.size() > kMaxName) {
        // The hash covers the name after its slashes were replaced. A 250-character name keeps its
        // first 183 characters, then "_" and 16 hex digits, 200 in all before the leading "/".
        std::uint64_t h = 1469598103934665603ull;
        for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
        static constexpr char hex[] = "0123456789ABCDEF";
        std::string tail = "_";
        for (int i = 15; i >= 0; --i) tail += hex[(h >> (i * 4)) & 0xF];
        name = name.substr(0, kMaxName - tail.size()) + tail;
    }
    return "/" + name;
}

std::size_t SharedMemory::mappedBytes(std::size_t dataSize) {
    const std::size_t page = pageSize();
    // Rounds up to whole pages: with 4096-byte pages, 100 data bytes give (4196 + 4095) / 4096 = 2
    // pages, 8192 bytes.
    return (HeaderBytes + dataSize + page - 1) / page * page;
}

// A non-null placeAt is mapped with MAP_FIXED, which replaces whatever was mapped there, so the
// caller must own the whole range of mappedBytes(dataSize).
Result<std::unique_ptr<SharedMemory>> SharedMemory::open(std::string_view systemName, std::size_t dataSize,
                                                         SharedOpenOptions options) {
    std::unique_ptr<SharedMemory> m(new SharedMemory);
    m->name_ = sharedMemoryName(systemName);
    m->readOnly_ = options.access == SharedAccess::ReadOnly;
    const std::string shown(systemName);
    // A segment unlinked by its last user while we waited for its lock is retried by name.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::shm_open(m->name_.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0) return fail("Cannot open the shared memory " + shown + ": " + errnoText());
        if (!lockFd(fd, F_WRLCK)) {
            ::close(fd);
            return fail("Cannot lock the shared memory " + shown + ": " + errnoText());
        }
        struct stat st {};
        ::fstat(fd, &st);
        // The last user may unlink the object between our open and our lock. Comparing inodes
        // shows whether the name still leads to the locked object; without this, two processes
        // could use different segments under one name.
        const int again = ::shm_open(m->name_.c_str(), O_RDONLY, 0);
        struct stat named {};
        const bool same = again >= 0 && ::fstat(again, &named) == 0 && named.st_ino == st.st_ino;
        if (again >= 0) ::close(again);
        if (!same) {
            ::close(fd);
            continue;
        }
        const auto unlockClose = [fd] {
            lockFd(fd, F_UNLCK);
            ::close(fd);
        };
        const std::size_t total = HeaderBytes + dataSize;
        bool created = false;
        // Size zero means that nobody has set the segment up yet. The lock is held until the
        // header is filled in, so other openers wait and do not see it half made.
        if (st.st_size == 0) {
            if (::ftruncate(fd, static_cast<off_t>(total)) != 0) {
                // Saved first, because the clean-up calls may change errno.
                const std::string why = errnoText();
                ::shm_unlink(m->name_.c_str());
                unlockClose();
                return fail("Cannot size the shared memory " + shown + ": " + why);
            }
            created = true;
        } else if (static_cast<std::size_t>(st.st_size) != total) {
            unlockClose();
            return fail("The shared memory " + shown + " holds " +
                        std::to_string(st.st_size > static_cast<off_t>(HeaderBytes) ? st.st_size - static_cast<off_t>(HeaderBytes) : 0) +
                        " bytes, not the " + std::to_string(dataSize) + " this process expects.");
        }
        const std::size_t mapBytes = mappedBytes(dataSize);
        // The header is written even through a read-only handle: map it writable first.
        void* p = ::mmap(options.placeAt, mapBytes, PROT_READ | PROT_WRITE,
                         MAP_SHARED | (options.placeAt ? MAP_FIXED : 0), fd, 0);
        if (p == MAP_FAILED) {
            const std::string why = errnoText();
            if (created) ::shm_unlink(m->name_.c_str());
            unlockClose();
            return fail("Cannot map the shared memory " + shown + ": " + why);
        }
        // From here the object owns the descriptor and the mapping, so later failures go through
        // close() and not unlockClose().
        m->fd_ = fd;
        m->map_ = p;
        m->mapBytes_ = mapBytes;
        m->placed_ = options.placeAt != nullptr;
        m->data_ = static_cast<std::uint8_t*>(p) + HeaderBytes;
        m->size_ = dataSize;
        auto& h = *static_cast<Header*>(p);
        if (created) {
            h.magic = kMagic;
            h.dataSize = dataSize;
            m->original_ = true;
        } else if (h.magic != kMagic || h.dataSize != dataSize) {
            m->close();
            return fail("The shared memory " + shown + " is not one of this system's blocks of " +
                        std::to_string(dataSize) + " bytes.");
        }
        // Users that died without closing no longer count.
        std::uint32_t live = 0;
        // The count is rebuilt from the table: with one dead and one living pid, live is 1 and the
        // count becomes 2 once this process is added. A process with two handles fills two slots
        // and counts twice.
        for (auto& pid : h.users) {
            if (pid == 0) continue;
            if (alive(pid)) ++live;
            else pid = 0;
        }
        // Only the data is cleared; the header stays valid. A segment created just now is already
        // zero from ftruncate.
        if (!created && live == 0 && options.resetWhenStale) {
            std::memset(m->data_, 0, dataSize);
            m->original_ = true;
        }
        shareCountOf(h).store(live);
        for (auto& pid : h.users)
            if (pid == 0) {
                pid = static_cast<std::int32_t>(::getpid());
                break;
            }
        shareCountOf(h).fetch_add(1);
        // Protection comes last, since registering above writes to the header. close() makes the
        // pages writable again for the same reason.
        if (m->readOnly_ && ::mprotect(p, mapBytes, PROT_READ) != 0) {
            m->close();
            return fail("Cannot protect the shared memory " + shown + ": " + errnoText());
        }
        lockFd(fd, F_UNLCK);
        return m;
    }
    return fail("The shared memory " + shown + " keeps being replaced; try again.");
}

void SharedMemory::close() {
    if (!map_) return;
    // If the caller still holds Lock(), the lock is already ours.
    if (lockDepth_ == 0) lockFd(fd_, F_WRLCK);
    if (readOnly_) ::mprotect(map_, mapBytes_, PROT_READ | PROT_WRITE);
    auto& h = *static_cast<Header*>(map_);
    const auto me = static_cast<std::int32_t>(::getpid());
    // One slot only, so other handles of this process stay registered.
    for (auto& pid : h.users)
        if (pid == me) {
            pid = 0;
            break;
        }
    const std::uint32_t before = shareCountOf(h).fetch_sub(1);
    // fetch_sub returns the old value, so 1 means this was the last user. Unlinking under the lock
    // lets a waiting opener notice the change and retry.
    if (before <= 1) ::shm_unlink(name_.c_str());
    if (placed_)
        // Give the place back as ordinary private memory.
        ::mmap(map_, mapBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    else
        ::munmap(map_, mapBytes_);
    map_ = nullptr;
    data_ = nullptr;
    lockFd(fd_, F_UNLCK);
    lockDepth_ = 0;
    ::close(fd_);
    fd_ = -1;
}

SharedMemory::~SharedMemory() { close(); }

std::uint32_t SharedMemory::shareCount() const {
    if (!map_) return 0;
    return shareCountOf(*static_cast<Header*>(map_)).load();
}

// Nested calls only raise the depth. The lock separates handles, not threads that share one
// handle.
void SharedMemory::Lock() {
    if (lockDepth_++ == 0) lockFd(fd_, F_WRLCK);
}

void SharedMemory::UnLock() {
    if (lockDepth_ > 0 && --lockDepth_ == 0) lockFd(fd_, F_UNLCK);
}

std::size_t SharedMemory::read(void* buffer, std::size_t count) {
    if (position_ < 0 || static_cast<std::size_t>(position_) >= size_) return 0;
    // With size 100 and position 90, a request for 20 bytes copies 10 and leaves the position at
    // 100; the next read returns 0.
    const std::size_t n = std::min(count, size_ - static_cast<std::size_t>(position_));
    std::memcpy(buffer, data_ + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

Result<std::size_t> SharedMemory::write(const void* buffer, std::size_t count) {
    // Refused before the copy, because the pages are mapped without write access and writing to
    // them would raise a signal.
    if (readOnly_) return fail("Cannot write to a read-only stream.");
    if (position_ < 0 || count == 0 || static_cast<std::size_t>(position_) >= size_) return std::size_t{0};
    const std::size_t n = std::min(count, size_ - static_cast<std::size_t>(position_));
    std::memcpy(data_ + position_, buffer, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

}  // namespace qv::platform
