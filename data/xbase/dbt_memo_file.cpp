/*
 * Stores and fetches memo values as runs of 512-byte blocks, in the dBASE IV layout or the older
 * one ended by 0x1A. open() checks the header and fixes the layout and whether writing is
 * possible; read() and append() then follow those flags. The block number that append() returns is
 * what read() later takes, and 0 serves as "no memo" or failure because block 0 is the header. The
 * next free block is not cached in the object: append() reads it from the file under a lock, since
 * other processes move it too.
 */
#include "data/xbase/dbt_memo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/locks/ofd_lock.h"

namespace qv::data::xbase {

namespace {

// Far beyond any real memo file, so locking never touches data.
constexpr std::uint64_t kMemoAppendLockByte = 0x7FFFFFFF00000000ull;

// pwrite may take fewer bytes than asked, so the loop carries on from where it stopped. After a
// false result part of the data may already be in the file.
bool writeAll(int fd, const void* data, std::size_t n, off_t at) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = pwrite(fd, p, n, at);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    return true;
}

// Reaching the end of the file before n bytes counts as failure, so callers never work on a partly
// filled buffer.
bool readAll(int fd, void* data, std::size_t n, off_t at) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = pread(fd, p, n, at);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
        at += r;
    }
    return true;
}

}  // namespace

DbtMemoFile::~DbtMemoFile() { close(); }

// Resetting fd_ makes a second call harmless, which matters because open() and the destructor both
// call this.
void DbtMemoFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool DbtMemoFile::create(const std::filesystem::path& path, std::string_view dbfStem) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    DbtHeaderBytes h{};
    // Block 0 is the header, so the first memo goes to block 1.
    storeU32(h.nextFreeBlock, 1);
    std::memset(h.dbfName, 0, sizeof h.dbfName);
    // The name field holds 8 bytes with no room for a terminator; a longer stem is cut.
    std::memcpy(h.dbfName, dbfStem.data(), std::min<std::size_t>(dbfStem.size(), 8));
    storeU16(h.blockLength, kDbtBlockSize);
    const bool ok = writeAll(fd, &h, sizeof h, 0);
    ::close(fd);
    return ok;
}

bool DbtMemoFile::open(const std::filesystem::path& path, bool writable, bool dBase3, std::string& why) {
    close();
    dBase3_ = dBase3;
    fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // A file that cannot be opened for writing is tried again read-only, so its memos stay
    // readable; writable_ is then false and append() returns 0.
    if (fd_ < 0 && writable) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        writable = false;
    }
    if (fd_ < 0) { why = "memo file missing: " + path.string(); return false; }
    writable_ = writable;
    DbtHeaderBytes h{};
    struct stat st{};
    if (fstat(fd_, &st) != 0 || st.st_size < static_cast<off_t>(sizeof h) || !readAll(fd_, &h, sizeof h, 0)) {
        why = "memo file too short: " + path.string();
        close();
        return false;
    }
    const auto blockLength = loadU16(h.blockLength);
    const auto next = loadU32(h.nextFreeBlock);
    // The block size is checked only for the dBASE IV layout. A next free block of 0 would point
    // at the header itself.
    if ((!dBase3_ && blockLength != kDbtBlockSize) || next == 0) {
        why = "memo file header damaged: " + path.string();
        close();
        return false;
    }
    return true;
}

std::optional<std::string> DbtMemoFile::read(std::uint32_t block) const {
    if (fd_ < 0 || block == 0) return std::nullopt;
    struct stat st{};
    if (fstat(fd_, &st) != 0) return std::nullopt;
    const std::uint64_t at = static_cast<std::uint64_t>(block) * kDbtBlockSize;
    if (dBase3_) {
        // Up to the first 0x1A; a memo without one ends at the end of the file.
        std::string out;
        char buf[kDbtBlockSize];
        // The text is read block by block because this layout stores no length; the size check in
        // the loop limits memory when no 0x1A turns up.
        for (std::uint64_t pos = at; pos < static_cast<std::uint64_t>(st.st_size); pos += kDbtBlockSize) {
            const ssize_t r = pread(fd_, buf, sizeof buf, static_cast<off_t>(pos));
            if (r <= 0) break;
            const void* end = std::memchr(buf, 0x1A, static_cast<std::size_t>(r));
            if (end) { out.append(buf, static_cast<const char*>(end) - buf); return out; }
            out.append(buf, static_cast<std::size_t>(r));
            if (out.size() > kMaxMemoLength) return std::nullopt;
        }
        return at < static_cast<std::uint64_t>(st.st_size) ? std::optional<std::string>(out) : std::nullopt;
    }
    if (at + sizeof(DbtMemoHeaderBytes) > static_cast<std::uint64_t>(st.st_size)) return std::nullopt;
    DbtMemoHeaderBytes mh{};
    if (!readAll(fd_, &mh, sizeof mh, static_cast<off_t>(at))) return std::nullopt;
    if (mh.marker[0] != 0xFF || mh.marker[1] != 0xFF || mh.marker[2] != 0x08 || mh.marker[3] != 0x00) return std::nullopt;
    const std::uint32_t total = loadU32(mh.length);
    // The lower bound comes first so that the subtraction cannot wrap. The stored length includes
    // the 8 header bytes: a 5-byte memo has 13 here.
    if (total < sizeof mh || total - sizeof mh > kMaxMemoLength ||
        at + total > static_cast<std::uint64_t>(st.st_size))
        return std::nullopt;
    std::string out(total - sizeof mh, '\0');
    if (!out.empty() && !readAll(fd_, out.data(), out.size(), static_cast<off_t>(at + sizeof mh))) return std::nullopt;
    return out;
}

std::uint32_t DbtMemoFile::append(std::string_view bytes) {
    if (fd_ < 0 || !writable_ || bytes.size() > kMaxMemoLength) return 0;
    // The lock is taken before the next free block is read; otherwise two writers could pick the
    // same block and overwrite each other.
    if (platform::ofdLock(fd_, kMemoAppendLockByte, 1, platform::LockKind::Exclusive, true) !=
        platform::LockResult::Acquired)
        return 0;
    std::uint32_t result = 0;
    std::uint8_t head[4];
    struct stat st{};
    if (readAll(fd_, head, 4, 0) && fstat(fd_, &st) == 0) {
        // A damaged next-free word must never point into live memos: the end of the file
        // is past all of them.
        const std::uint64_t endBlock =
            (static_cast<std::uint64_t>(st.st_size) + kDbtBlockSize - 1) / kDbtBlockSize;
        // The larger of the two candidates wins. With a file of 1300 bytes endBlock is 3, so a
        // stored value of 2 is passed over and the memo goes to block 3.
        const std::uint32_t block = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(loadU32(head), endBlock), 0xFFFFFFFFull));
        const std::uint64_t total = dBase3_ ? bytes.size() + 2 : sizeof(DbtMemoHeaderBytes) + bytes.size();
        // Rounded up to whole blocks: 600 bytes plus the 8-byte header make 608 and take 2 blocks.
        // In the older layout 510 bytes plus two end marks just fill one.
        const std::uint64_t blocks = (total + kDbtBlockSize - 1) / kDbtBlockSize;
        // The new next-free value must fit its 32-bit word, or the pointer would wrap back into
        // existing memos.
        if (block != 0 && block + blocks < 0xFFFFFFFFull) {
            std::vector<std::uint8_t> buf(blocks * kDbtBlockSize, 0);
            DbtMemoHeaderBytes mh{{0xFF, 0xFF, 0x08, 0x00}, {}};
            storeU32(mh.length, static_cast<std::uint32_t>(total));
            if (dBase3_) {
                if (!bytes.empty()) std::memcpy(buf.data(), bytes.data(), bytes.size());
                buf[bytes.size()] = 0x1A;
                buf[bytes.size() + 1] = 0x1A;
            } else {
                std::memcpy(buf.data(), &mh, sizeof mh);
                if (!bytes.empty()) std::memcpy(buf.data() + sizeof mh, bytes.data(), bytes.size());
            }
            std::uint8_t next[4];
            storeU32(next, static_cast<std::uint32_t>(block + blocks));
            // Blocks first, then the pointer past them: a writer killed in between leaves
            // unreferenced blocks, never a pointer to blocks that were not written.
            if (writeAll(fd_, buf.data(), buf.size(), static_cast<off_t>(block) * kDbtBlockSize) &&
                writeAll(fd_, next, 4, 0))
                result = block;
        }
    }
    // Reached on success and failure alike once the lock is held; result is still 0 unless both
    // writes succeeded.
    platform::ofdUnlock(fd_, kMemoAppendLockByte, 1);
    return result;
}

// append() does not flush, so a caller that needs its memos on disk calls this afterwards. With no
// open file there is nothing to flush and the answer is true.
bool DbtMemoFile::sync() const { return fd_ < 0 || fdatasync(fd_) == 0; }

}  // namespace qv::data::xbase
