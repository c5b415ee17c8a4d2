#pragma once
// The fields of a keyed file's record, as a create buffer may carry them after its key
// segments: the server back end makes a column of each, while the local engine reads no
// further than the segments. A field with elements is one entry per element.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::data::keyed {

struct FieldColumn {
    std::string name;
    char type = 'A';
    std::uint32_t offset = 0;  // in the record
    std::uint32_t bytes = 0;   // of one element
    int size = 0;              // display size
    int decimals = 0;
    friend bool operator==(const FieldColumn&, const FieldColumn&) = default;
};

// The block as it follows the segments, and its text alone (as the server keeps it).
std::string fieldBlock(const std::vector<FieldColumn>& fields);
std::string fieldText(const std::vector<FieldColumn>& fields);
// The fields of the block at data[at..length); nullopt when there is none or it does not read.
std::optional<std::vector<FieldColumn>> readFieldBlock(const std::uint8_t* data, std::size_t length, std::size_t at);
std::optional<std::vector<FieldColumn>> readFieldText(const std::string& text);

}  // namespace qv::data::keyed
