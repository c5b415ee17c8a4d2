/*
 * Copies a keyed file from one engine to another, both reached through the same call signature so
 * that one routine serves both directions. The source is opened, its layout is turned into a
 * create buffer, and the target is created, opened and filled in the source's physical order. A
 * second walk then steps both sides together and compares them. Once the target has been created,
 * a failure closes and discards it; the source is only read.
 */
#include "data/serverdb/file_move.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

#include "data/filecheck/checked_version.h"
#include "data/keyed/file_layout.h"
#include "data/keyed/record_manager.h"
#include "data/serverdb/server_back_end.h"

namespace qv::data::serverdb {

namespace {

namespace st = keyed::status;
using Entry = std::int16_t (*)(std::uint16_t, keyed::PositionBlock&, void*, std::uint32_t&, void*, std::uint8_t,
                               std::int8_t, const keyed::ClientId&);

// Large enough for any record either engine keeps.
constexpr std::uint32_t kRecordBuffer = 1u << 20;

// One side of the move: a keyed file opened through one engine's entry.
class Side {
public:
    // name_ starts as zeros and takes at most 254 characters, so a terminator remains for
    // failed(), which reads it as a C string.
    Side(Entry entry, const std::string& path, const char* where) : entry_(entry), where_(where) {
        std::copy_n(path.begin(), std::min(path.size(), name_.size() - 1), name_.begin());
    }
    ~Side() { close(); }
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;

    std::int16_t call(std::uint16_t op, void* data, std::uint32_t& len, std::int8_t keyNumber = 0) {
        return entry_(op, pos_, data, len, name_.data(), std::uint8_t(name_.size()), keyNumber, client_);
    }
    // The open mode travels in the key number argument. Only a successful open sets open_, which
    // keeps close() and the destructor from closing a file that was not opened.
    std::int16_t open() {
        std::uint32_t len = 0;
        const std::int16_t r = call(keyed::op::Open, nullptr, len, keyed::open_mode::Exclusive);
        open_ = r == st::Success;
        return r;
    }
    // Stat answers the file's name in the key buffer: not in the one that names the file.
    std::int16_t stat(std::vector<std::uint8_t>& buf, std::uint32_t& len) {
        std::array<char, 255> answer{};
        return entry_(keyed::op::Stat, pos_, buf.data(), len, answer.data(), std::uint8_t(answer.size()), 0, client_);
    }
    std::int16_t create(std::vector<std::uint8_t>& spec) {
        std::uint32_t len = std::uint32_t(spec.size());
        return call(keyed::op::Create, spec.data(), len, keyed::create_mode::NoOverwrite);
    }
    void close() {
        if (!open_) return;
        std::uint32_t len = 0;
        call(keyed::op::Close, nullptr, len);
        open_ = false;
    }
    std::string failed(const std::string& what, std::int16_t status) const {
        return "cannot " + what + " " + std::string(name_.data()) + " " + where_ + " (status " + std::to_string(status) + ")";
    }

private:
    Entry entry_;
    const char* where_;
    keyed::PositionBlock pos_{};
    keyed::ClientId client_{};
    std::array<char, 255> name_{};
    bool open_ = false;
};

// The source's layout as a create buffer: the stat layout with its counts cleared.
std::int16_t createSpecOf(Side& from, std::vector<std::uint8_t>& spec) {
    spec.assign(keyed::kStatBufferSize, 0);
    std::uint32_t len = std::uint32_t(spec.size());
    if (std::int16_t r = from.stat(spec, len)) return r;
    // len now holds what Stat answered, so the parser sees no unused tail. writeStat then
    // overwrites this buffer in place.
    spec.resize(len);
    keyed::FileLayout layout;
    if (std::int16_t r = keyed::parseCreateSpec(spec.data(), spec.size(), layout)) return r;
    keyed::writeStat(layout, 0, {}, spec.data());
    return st::Success;
}

// Every record of `from` in its physical order, through `each` until it answers false.
template <typename F>
std::int16_t forEachRecord(Side& from, std::vector<std::uint8_t>& buf, F each) {
    std::uint16_t op = keyed::op::StepFirst;
    for (;;) {
        // len goes in as the room and comes back as the record's length, so it is set again before
        // each step. A stop by the callback also returns Success; the caller keeps the reason
        // itself.
        std::uint32_t len = kRecordBuffer;
        const std::int16_t r = from.call(op, buf.data(), len);
        if (r == st::EndOfFile) return st::Success;
        if (r != st::Success) return r;
        if (!each(len)) return st::Success;
        op = keyed::op::StepNext;
    }
}

MoveOutcome copy(Entry fromEntry, const char* fromWhere, Entry toEntry, const char* toWhere, const std::string& path,
                 void (*discard)(const std::string&), const std::string& fields = {}) {
    MoveOutcome out;
    // Both destructors close their side, so the early returns below need no cleanup.
    Side from(fromEntry, path, fromWhere), to(toEntry, path, toWhere);
    if (std::int16_t r = from.open()) {
        out.missing = r == st::FileNotFound;
        out.error = from.failed("open", r);
        return out;
    }
    std::vector<std::uint8_t> spec;
    if (std::int16_t r = createSpecOf(from, spec)) {
        out.error = from.failed("read the layout of", r);
        return out;
    }
    spec.insert(spec.end(), fields.begin(), fields.end());
    if (std::int16_t r = to.create(spec)) {
        // This return comes before fail exists, so a file that was already on the target side is
        // not discarded.
        out.error = r == st::FileExists ? path + " is " + toWhere + " already" : to.failed("create", r);
        return out;
    }
    // From here a failure leaves nothing half made behind.
    auto fail = [&](std::string why) {
        // The target is held open exclusively, so it is closed before it is removed by path.
        to.close();
        discard(path);
        out.error = std::move(why);
        out.records = 0;
        return out;
    };
    if (std::int16_t r = to.open()) return fail(to.failed("open", r));
    std::vector<std::uint8_t> buf(kRecordBuffer), other(kRecordBuffer);
    std::int16_t written = st::Success;
    std::int16_t r = forEachRecord(from, buf, [&](std::uint32_t len) {
        // forEachRecord reports only the source's status; written carries the target's out of the
        // lambda, and its first failure ends the walk.
        written = to.call(keyed::op::Insert, buf.data(), len);
        if (written == st::Success) ++out.records;
        return written == st::Success;
    });
    if (r != st::Success) return fail(from.failed("read", r));
    if (written != st::Success) return fail(to.failed("write a record of", written));
    // Read back: the same records, in the same order, byte for byte.
    long compared = 0;
    std::uint16_t op = keyed::op::StepFirst;
    std::string mismatch;
    r = forEachRecord(from, buf, [&](std::uint32_t len) {
        std::uint32_t otherLen = kRecordBuffer;
        // Both sides step together, StepFirst once and then StepNext. If the second record
        // differs, compared is still 1 and the message names record 2.
        const std::int16_t got = to.call(op, other.data(), otherLen);
        op = keyed::op::StepNext;
        if (got != st::Success || otherLen != len || std::memcmp(buf.data(), other.data(), len) != 0) {
            mismatch = "record " + std::to_string(compared + 1) + " of " + path + " reads back differently " + toWhere;
            return false;
        }
        ++compared;
        return true;
    });
    if (r != st::Success) return fail(from.failed("read", r));
    if (!mismatch.empty()) return fail(mismatch);
    std::uint32_t len = kRecordBuffer;
    // With 3 records written, the source must have given 3 again and the target's fourth step must
    // find the end. For an empty file op is still StepFirst, so the target must be empty too.
    if (compared != out.records || to.call(op, other.data(), len) != st::EndOfFile)
        return fail(path + " holds other records " + toWhere + " than were written");
    out.ok = true;
    return out;
}

void dropTable(const std::string& path) {
    // The reason is dropped because copy already reports the failure that led here.
    std::string why;
    dropServerFile(path, why);
}

void removeLocal(const std::string& path) {
    // Errors go into ec and are ignored, so a lock file that does not exist does not stop the
    // rest.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + "-lock", ec);
    filecheck::removeStamp(path);
}

}  // namespace

MoveOutcome copyFileToServer(const std::string& path, const std::string& fields) {
    return copy(keyed::recordManagerCall, "on this machine", serverCall, "on the server", path, dropTable, fields);
}

MoveOutcome copyFileFromServer(const std::string& path) {
    return copy(serverCall, "on the server", keyed::recordManagerCall, "on this machine", path, removeLocal);
}

}  // namespace qv::data::serverdb
