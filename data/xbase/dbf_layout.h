#pragma once
// The dBASE table layout: a 32-byte header, one 32-byte descriptor per column, a 0x0D
// terminator, then fixed-width records that start with a deletion flag (' ' or '*'), and a
// final 0x1A. Version 0x03 has no memo file, 0x8B has a dBASE IV memo file (.DBT); header
// byte 28 set means a production index (.MDX) goes with the table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::data::xbase {

struct DbfHeaderBytes {
    std::uint8_t version;
    std::uint8_t year;   // since 1900
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t recordCount[4];
    std::uint8_t headerLength[2];
    std::uint8_t recordLength[2];
    std::uint8_t reserved1[16];
    std::uint8_t mdxFlag;
    std::uint8_t languageDriver;
    std::uint8_t reserved2[2];
};
static_assert(sizeof(DbfHeaderBytes) == 32);
static_assert(offsetof(DbfHeaderBytes, recordCount) == 4);
static_assert(offsetof(DbfHeaderBytes, headerLength) == 8);
static_assert(offsetof(DbfHeaderBytes, recordLength) == 10);
static_assert(offsetof(DbfHeaderBytes, mdxFlag) == 28);

struct DbfFieldBytes {
    char name[11];  // zero-padded
    char type;
    std::uint8_t reserved1[4];
    std::uint8_t length;
    std::uint8_t decimals;
    std::uint8_t reserved2[13];
    std::uint8_t mdxTagFlag;
};
static_assert(sizeof(DbfFieldBytes) == 32);
static_assert(offsetof(DbfFieldBytes, type) == 11);
static_assert(offsetof(DbfFieldBytes, length) == 16);
static_assert(offsetof(DbfFieldBytes, decimals) == 17);

inline constexpr std::uint8_t kDbfVersionPlain = 0x03;
inline constexpr std::uint8_t kDbfVersionMemo = 0x8B;
inline constexpr std::uint8_t kDbfVersionDb3Memo = 0x83;  // read only
inline constexpr std::uint8_t kDbfHeaderEnd = 0x0D;
inline constexpr std::uint8_t kDbfFileEnd = 0x1A;
inline constexpr std::uint8_t kLanguageDriverAnsi = 0x03;
inline constexpr std::size_t kMaxFields = 2046;
inline constexpr std::uint32_t kMaxRecordCount = 0x7FFFFFF0;

struct FieldDef {
    std::string name;  // upper case as stored
    char type = 'C';
    int offset = 0;    // in the record, after the deletion flag
    int length = 0;
    int decimals = 0;
};

struct DbfHeader {
    std::uint8_t version = kDbfVersionPlain;
    int year = 0, month = 0, day = 0;
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    bool hasMdx = false;
    // Code page mark: 0x03 is Windows ANSI, the code page of every text this system keeps.
    std::uint8_t languageDriver = kLanguageDriverAnsi;
    std::vector<FieldDef> fields;

    bool hasMemo() const;
};

// Parses a header from the file's first bytes; on failure returns nullopt and why.
std::optional<DbfHeader> decodeDbfHeader(std::span<const std::uint8_t> bytes, std::size_t fileSize,
                                         std::string& why);
// The header bytes, descriptors and terminator, headerLength bytes in all.
std::vector<std::uint8_t> encodeDbfHeader(const DbfHeader& header);
// Fills offsets, record and header length; false when a column description is invalid.
bool layoutFields(DbfHeader& header, std::string& why);

}  // namespace qv::data::xbase
