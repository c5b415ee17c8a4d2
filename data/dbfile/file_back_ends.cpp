#include "data/dbfile/file_back_ends.h"

#include <fcntl.h>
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
    std::uint32_t len = static_cast<std::uint32_t>(std::min<std::size_t>(owner.size(), 8) + 1);
    const std::int16_t s =
        keyed::recordManagerCall(keyed::op::Open, pos_, ownerBuf.data(), len, key_.data(), 255, mode, client_);
    open_ = s == 0;
    key_.fill(0);
    return s;
}

std::int16_t KeyedBackEnd::stat(std::array<std::uint8_t, 400>& out) {
    std::uint32_t len = static_cast<std::uint32_t>(out.size());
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

int XbaseBackEnd::open(xbase::CODE4* c4, const std::string& hostPath, bool exclusive) {
    close();
    if (!c4) return xbase::e4parm;
    const int previous = xbase::code4accessMode(c4, exclusive ? 2 : 0);
    table_ = xbase::d4open(c4, hostPath);
    xbase::code4accessMode(c4, previous);
    if (table_) return 0;
    const int code = xbase::code4errorCode(c4, 0);
    return code != 0 ? code : xbase::e4open;
}

void SequentialBackEnd::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SequentialBackEnd::open(const std::string& hostPath, bool create, bool readOnly) {
    close();
    if (create) fd_ = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    else if (readOnly) fd_ = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    else fd_ = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

}  // namespace qv::data
