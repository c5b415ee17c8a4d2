#pragma once
// A client of the keyed-file engine of its own, as another user's program is: one file opened
// under its own client id, position block and key buffer; and a child process holding a
// record's lock through one. Header only: a test that uses it links the keyed engine
// (qv_data_keyed).

#include "data/keyed/record_manager.h"
#include "tests/support/lock_holder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

class KeyedClient {
public:
    KeyedClient(const std::filesystem::path& file, std::uint8_t id) {
        client_[0] = id;
        const std::string p = file.string();
        std::copy_n(p.begin(), std::min(p.size(), key_.size() - 1), key_.begin());
        std::uint32_t len = 0;
        openStatus_ = data::keyed::recordManagerCall(data::keyed::op::Open, pos_, nullptr, len, key_.data(), 255, 0, client_);
    }
    ~KeyedClient() {
        std::uint32_t len = 0;
        if (openStatus_ == 0) data::keyed::recordManagerCall(data::keyed::op::Close, pos_, nullptr, len, key_.data(), 255, 0, client_);
    }
    KeyedClient(const KeyedClient&) = delete;
    KeyedClient& operator=(const KeyedClient&) = delete;

    int openStatus() const { return openStatus_; }

    // One call on key 0 with the record buffer; `len` is its size in and the record's out.
    int call(std::uint16_t op, char* rec, std::uint32_t& len) {
        return data::keyed::recordManagerCall(op, pos_, rec, len, key_.data(), 255, 0, client_);
    }
    // The same with `key` (blank-padded) in the key buffer first.
    int call(std::uint16_t op, char* rec, std::uint32_t& len, std::string_view key) {
        key_.fill(' ');
        std::copy_n(key.begin(), std::min(key.size(), key_.size()), key_.begin());
        return call(op, rec, len);
    }

    // Every record in the order of key 0, each at most `size` bytes.
    std::vector<std::string> records(std::size_t size = 4096) {
        std::vector<std::string> out;
        if (openStatus_ != 0) return out;
        std::vector<char> rec(size);
        for (std::uint16_t op = data::keyed::op::GetFirst;; op = data::keyed::op::GetNext) {
            auto len = static_cast<std::uint32_t>(rec.size());
            if (call(op, rec.data(), len) != 0) break;
            out.emplace_back(rec.data(), len);
        }
        return out;
    }

    // Reads the record with `key` under a no-wait lock: true when this client holds it.
    bool lockRecord(std::string_view key) {
        std::array<char, 4096> rec{};
        auto len = static_cast<std::uint32_t>(rec.size());
        return openStatus_ == 0 &&
               call(data::keyed::op::GetEqual + data::keyed::modifier::NoWaitLock, rec.data(), len, key) == 0;
    }

private:
    data::keyed::PositionBlock pos_{};
    data::keyed::ClientId client_{};
    std::array<char, 255> key_{};
    int openStatus_ = -1;
};

// A child process that holds the lock on the record with `key` until told to let go.
class KeyedLockHolder : public ChildLockHolder {
public:
    KeyedLockHolder(const std::filesystem::path& file, const std::string& key, std::uint8_t clientId)
        : ChildLockHolder([&](const std::function<void()>& held) {
              KeyedClient other(file, clientId);
              if (other.lockRecord(key)) held();
          }) {}
};

}  // namespace qv::test
