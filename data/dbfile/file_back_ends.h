#pragma once
// The three places a data file can live, each behind the same small interface: keyed files
// through the record manager's entry function, xBase tables through the table library, and
// sequential files (fixed records or text lines) on plain file descriptors.

#include "data/keyed/record_manager.h"
#include "data/xbase/table_library.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::data {

class FileBackEnd {
public:
    virtual ~FileBackEnd() = default;
    // 'B' keyed, 'C' xBase, else the sequential file's record-type letter.
    virtual char kind() const = 0;
    // Closes the file; closing twice does nothing.
    virtual void close() = 0;
};

class KeyedBackEnd final : public FileBackEnd {
public:
    explicit KeyedBackEnd(const keyed::ClientId& client) : client_(client) {}
    ~KeyedBackEnd() override { close(); }
    char kind() const override { return 'B'; }
    void close() override;

    // Opens with the owner name and open mode; the record manager's status.
    std::int16_t open(const std::string& hostPath, std::string_view owner, std::int8_t mode);
    // The 400-byte stat buffer.
    std::int16_t stat(std::array<std::uint8_t, 400>& out);
    // Any other operation on the open file, with the file's own key buffer.
    std::int16_t call(std::uint16_t operation, void* data, std::uint32_t& dataLength, std::int8_t keyNumber);

    keyed::PositionBlock& positionBlock() { return pos_; }
    std::array<std::uint8_t, 255>& keyBuffer() { return key_; }
    const keyed::ClientId& client() const { return client_; }
    bool isOpen() const { return open_; }

private:
    keyed::ClientId client_;
    keyed::PositionBlock pos_{};
    std::array<std::uint8_t, 255> key_{};
    bool open_ = false;
};

class XbaseBackEnd final : public FileBackEnd {
public:
    ~XbaseBackEnd() override { close(); }
    char kind() const override { return 'C'; }
    void close() override;
    // The library's error code (0 when open).
    int open(xbase::CODE4* c4, const std::string& hostPath, bool exclusive);
    xbase::DATA4* table() const { return table_; }

private:
    xbase::DATA4* table_ = nullptr;
};

class SequentialBackEnd final : public FileBackEnd {
public:
    explicit SequentialBackEnd(char kind) : kind_(kind) {}
    ~SequentialBackEnd() override { close(); }
    char kind() const override { return kind_; }
    void close() override;
    // create: made empty (existing or not); otherwise opened, and made when missing.
    bool open(const std::string& hostPath, bool create, bool readOnly);
    int fd() const { return fd_; }

private:
    char kind_;
    int fd_ = -1;
};

}  // namespace qv::data
