#pragma once
// The dBASE IV memo file (.DBT): 512-byte blocks; block 0 holds the next free block number
// and the block size; a memo starts a run of blocks with the marker FF FF 08 00 and its
// length (marker and length included), so memos are binary-safe. Memos are never rewritten
// in place: a changed memo goes to new blocks and the record points at them once it is
// written, so a record's before-image always names an intact memo. d4memoCompress reclaims
// the space.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "data/xbase/le_codec.h"

namespace qv::data::xbase {

struct DbtHeaderBytes {
    std::uint8_t nextFreeBlock[4];
    std::uint8_t reserved1[4];
    char dbfName[8];
    std::uint8_t reserved2[4];
    std::uint8_t blockLength[2];
    std::uint8_t reserved3[490];
};
static_assert(sizeof(DbtHeaderBytes) == 512);
static_assert(offsetof(DbtHeaderBytes, blockLength) == 20);

struct DbtMemoHeaderBytes {
    std::uint8_t marker[4];  // FF FF 08 00
    std::uint8_t length[4];  // of the memo plus these 8 bytes
};
static_assert(sizeof(DbtMemoHeaderBytes) == 8);

inline constexpr std::uint32_t kDbtBlockSize = 512;
inline constexpr std::uint32_t kMaxMemoLength = 512u * 1024u * 1024u;

class DbtMemoFile {
public:
    DbtMemoFile() = default;
    ~DbtMemoFile();
    DbtMemoFile(const DbtMemoFile&) = delete;
    DbtMemoFile& operator=(const DbtMemoFile&) = delete;

    // Creates an empty memo file (replacing one that is there).
    static bool create(const std::filesystem::path& path, std::string_view dbfStem);
    // Opens; false and why when it is missing or its header is damaged. dBase3: the older
    // layout of tables with version 0x83 (text ended by 0x1A, no length), read and appended alike.
    bool open(const std::filesystem::path& path, bool writable, bool dBase3, std::string& why);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The memo starting at block; nullopt when the block does not hold a memo.
    std::optional<std::string> read(std::uint32_t block) const;
    // Writes the bytes to fresh blocks at the end and returns the first; 0 on failure.
    // Appends of several processes are serialised by a lock on the memo file.
    std::uint32_t append(std::string_view bytes);
    bool sync() const;

private:
    int fd_ = -1;
    bool writable_ = false;
    bool dBase3_ = false;
};

}  // namespace qv::data::xbase
