/*
 * Carries out opening, closing and input/output for the keyed, xBase and sequential back ends.
 * Every open first closes what the object held, so one object can be reused for another file. The
 * sequential part carries the most state: write() gathers appends in pending_ while end_, last_
 * and position_ run ahead of the disk, and flush() brings the file and its descriptor level with
 * them.
 */
#include "data/dbfile/file_back_ends.h"

#include "data/xbase/server_tables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace qv::data {

void KeyedBackEnd::close() {
    if (!open_) return;
    std::uint32_t len = 0;
    keyed::recordManagerCall(keyed::op::Close, pos_, nullptr, len, key_.data(), 255, 0, client_);
    open_ = false;
}

std::int16_t KeyedBackEnd::open(const std::string& hostPath, std::string_view owner, std::int8_t mode) {
    close();
    pos_.fill(0);
    key_.fill(0);
    if (hostPath.size() >= key_.size()) return keyed::status::InvalidFileName;
    std::copy(hostPath.begin(), hostPath.end(), key_.begin());
    std::array<char, 9> ownerBuf{};
    std::copy_n(owner.begin(), std::min<std::size_t>(owner.size(), 8), ownerBuf.begin());
    // The length counts the closing zero: a 3-character owner gives 4, an empty one 1, and a
    // 10-character one is cut to 8 and gives 9.
    std::uint32_t len = static_cast<std::uint32_t>(std::min<std::size_t>(owner.size(), 8) + 1);
    const std::int16_t s =
        keyed::recordManagerCall(keyed::op::Open, pos_, ownerBuf.data(), len, key_.data(), 255, mode, client_);
    open_ = s == 0;
    // The path is wiped because later operations use this same buffer for key values.
    key_.fill(0);
    return s;
}

std::int16_t KeyedBackEnd::stat(std::array<std::uint8_t, 400>& out) {
    std::uint32_t len = static_cast<std::uint32_t>(out.size());
    // A scratch key buffer keeps the current key in key_ out of the stat call.
    std::array<std::uint8_t, 255> scratch{};
    return keyed::recordManagerCall(keyed::op::Stat, pos_, out.data(), len, scratch.data(), 255, 0, client_);
}

std::int16_t KeyedBackEnd::call(std::uint16_t operation, void* data, std::uint32_t& dataLength,
                                std::int8_t keyNumber) {
    if (!open_) return keyed::status::FileNotOpen;
    return keyed::recordManagerCall(operation, pos_, data, dataLength, key_.data(), 255, keyNumber, client_);
}

void XbaseBackEnd::close() {
    if (table_) xbase::d4close(table_);
    table_ = nullptr;
}

int XbaseBackEnd::open(xbase::CODE4* c4, const std::string& hostPath, bool exclusive, bool onServer) {
    close();
    if (!c4) return xbase::e4parm;
    // The access mode belongs to the shared CODE4, so it is put back right after the open, whether
    // that succeeded or not.
    const int previous = xbase::code4accessMode(c4, exclusive ? 2 : 0);
    table_ = onServer ? xbase::d4openServer(c4, hostPath) : xbase::d4open(c4, hostPath);
    xbase::code4accessMode(c4, previous);
    if (table_) return 0;
    const int code = xbase::code4errorCode(c4, 0);
    // A missing table with code 0 becomes e4open, since 0 would tell the caller the table is open.
    return code != 0 ? code : xbase::e4open;
}

namespace {
// Gathered appends go down once they reach this.
constexpr std::size_t kGatherLimit = 64 * 1024;

bool writeAll(int fd, const std::uint8_t* p, std::size_t n, off_t at) {
    while (n > 0) {
        // pwrite may take fewer bytes than asked, so the loop goes on with the rest; a result of 0
        // counts as failure and cannot spin forever.
        const ssize_t w = ::pwrite(fd, p, n, at);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    return true;
}
}  // namespace

void SequentialBackEnd::close() {
    if (fd_ >= 0) {
        // Must come before the descriptor is closed, or the gathered bytes would have nowhere to
        // go.
        flush();
        ::close(fd_);
    }
    fd_ = -1;
    pending_.clear();
    end_ = -1;
    position_ = -1;
}

bool SequentialBackEnd::open(const std::string& hostPath, bool create, bool readOnly) {
    close();
    if (create) fd_ = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    else if (readOnly) fd_ = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    else fd_ = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

bool SequentialBackEnd::learnEnd() {
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    end_ = st.st_size;
    // 10 stands in when the file is empty or its last byte cannot be read, so callers see a
    // finished line.
    last_ = 10;
    if (end_ > 0 && ::pread(fd_, &last_, 1, end_ - 1) != 1) last_ = 10;
    return true;
}

std::int64_t SequentialBackEnd::end() {
    if (end_ < 0 && !learnEnd()) return -1;
    return end_;
}

std::uint8_t SequentialBackEnd::lastByte() {
    if (end_ < 0 && !learnEnd()) return 10;
    return last_;
}

bool SequentialBackEnd::write(const std::uint8_t* p, std::size_t n, std::int64_t at) {
    if (fd_ < 0 || end() < 0) return false;
    if (n == 0) return true;
    // An append must start at the known end and also join the gathered bytes without a gap: with
    // 50 bytes gathered from 1000, only a write at 1050 is added.
    const bool append = at == end_ && (pending_.empty() || pendingAt_ + static_cast<std::int64_t>(pending_.size()) == at);
    if (!append) {
        // A record rewritten where it stands: what is gathered goes first, in file order.
        if (!flush() || !writeAll(fd_, p, n, static_cast<off_t>(at))) return false;
        const std::int64_t after = at + static_cast<std::int64_t>(n);
        // Equality counts too: 20 bytes at 80 in a 100-byte file leave the end at 100 but change
        // the last byte.
        if (after >= end_) {
            end_ = after;
            last_ = p[n - 1];
        }
        // pwrite does not move the descriptor, so the position is set by hand.
        return ::lseek(fd_, static_cast<off_t>(after), SEEK_SET) >= 0;
    }
    // Registration happens once per batch, with its first bytes; flush() makes the matching
    // release.
    if (pending_.empty()) {
        pendingAt_ = at;
        platform::holdWrites(*this);
    }
    pending_.insert(pending_.end(), p, p + n);
    end_ = at + static_cast<std::int64_t>(n);
    last_ = p[n - 1];
    position_ = end_;
    // Below the limit, true means only that the bytes were gathered; a disk error shows up in a
    // later flush.
    return pending_.size() < kGatherLimit || flush();
}

bool SequentialBackEnd::flush() {
    if (pending_.empty() && position_ < 0) return true;
    bool ok = fd_ >= 0;
    if (ok && !pending_.empty()) {
        std::int64_t at = pendingAt_;
        struct stat st{};
        // Another writer lengthened the file meanwhile: our lines follow its, as they would
        // have, written one by one at the end.
        if (::fstat(fd_, &st) == 0 && st.st_size > pendingAt_) {
            std::uint8_t last = 10;
            // For kind X, an unfinished last line from the other writer is ended first. If our
            // batch was meant for 1000 and the file now ends at 1040 in a letter, CR LF goes to
            // 1040 and our bytes start at 1042.
            if (kind_ == 'X' && ::pread(fd_, &last, 1, st.st_size - 1) == 1 && last != 10 && last != 13)
                pending_.insert(pending_.begin(), {std::uint8_t{13}, std::uint8_t{10}});
            at = st.st_size;
        }
        ok = writeAll(fd_, pending_.data(), pending_.size(), static_cast<off_t>(at));
        if (ok) {
            end_ = at + static_cast<std::int64_t>(pending_.size());
            position_ = end_;
        } else {
            // A failed write may have stored part of the batch, so the end is unknown and is read
            // again when next needed.
            end_ = -1;
        }
    }
    if (ok && position_ >= 0) ok = ::lseek(fd_, static_cast<off_t>(position_), SEEK_SET) >= 0;
    // The batch is dropped on failure as well, not retried; the false result is the only notice.
    // With position_ at -1, the next flush returns at once and leaves the descriptor where it
    // stands.
    pending_.clear();
    position_ = -1;
    platform::releaseWrites(*this);
    return ok;
}

}  // namespace qv::data
