#pragma once
// The three places a data file can live, each behind the same small interface: keyed files
// through the record manager's entry function, xBase tables through the table library, and
// sequential files (fixed records or text lines) on plain file descriptors.

#include "data/keyed/record_manager.h"
#include "data/xbase/table_library.h"
#include "platform/files/write_behind.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // The library's error code (0 when open). onServer: the table of the database server.
    int open(xbase::CODE4* c4, const std::string& hostPath, bool exclusive, bool onServer = false);
    xbase::DATA4* table() const { return table_; }

private:
    xbase::DATA4* table_ = nullptr;
};

// Appends at the end are gathered in memory (a report writes a line per record) and go down
// in large writes; the file's end and last byte are kept here, so a new line needs no look at
// the file. Anything that reads, positions or hands the file on flushes first.
class SequentialBackEnd final : public FileBackEnd, private platform::WriteBehind {
public:
    explicit SequentialBackEnd(char kind) : kind_(kind) {}
    ~SequentialBackEnd() override { close(); }
    char kind() const override { return kind_; }
    void close() override;
    // create: made empty (existing or not); otherwise opened, and made when missing.
    bool open(const std::string& hostPath, bool create, bool readOnly);
    int fd() const { return fd_; }

    // The file's size with what is gathered; -1 when it cannot be read.
    std::int64_t end();
    // Its last byte (a line end for an empty file).
    std::uint8_t lastByte();
    // Writes n bytes at `at` and leaves the file position after them; an append is gathered.
    bool write(const std::uint8_t* p, std::size_t n, std::int64_t at);
    // Gathered bytes to the file and the file position where the last write left it.
    bool flush();
    // Someone wrote past our knowledge (a raw write): end and last byte are read again.
    void forgetEnd() { end_ = -1; }

private:
    void flushWrites() override { flush(); }
    bool learnEnd();

    char kind_;
    int fd_ = -1;
    std::vector<std::uint8_t> pending_;  // bytes meant for pendingAt_ onwards
    std::int64_t pendingAt_ = 0;
    std::int64_t end_ = -1;              // -1: not known
    std::uint8_t last_ = 10;
    std::int64_t position_ = -1;         // where the descriptor should stand after a flush
};

}  // namespace qv::data
