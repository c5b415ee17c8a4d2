#pragma once
// A resolved operand: where its value lives and how it is stored.

#include "core/memory/address_space.h"

#include <cstdint>

namespace qv::core {

struct TGetFldInfo {
    char typ = 0;                   // field type letter; 'C' for an xBase field; 0 = no operand
    Addr loc = 0;                   // address of the value (xBase: the field reference)
    std::int32_t dsize = 0;         // display size
    std::int32_t isize = 0;         // internal size of one element
    std::uint8_t dec = 0;
    std::int32_t arrayNum = 0;      // elements; 0 = not an array, -1 = unknown
    std::int32_t elemNum = 0;       // element addressed; 0 = none
    std::int32_t fileHndl = 0;      // file of a file field; -1 = expression temporary
    std::uint8_t keyNum = 0;
    bool IsUpper = false;
    std::int32_t MemoFldArrayNum = 0;
    char PictTyp = 0;
    std::int32_t PictLoc = 0;
    std::int32_t FldSpecLoc = 0;    // byte location of the field spec; 0 for constants and elements
    char CBFldType = 0;             // real type of an xBase field
    std::uint32_t CBFilePtr = 0;    // xBase table
    std::int32_t CBFldStart = 0;    // xBase field number; the value of an 'N' literal
};

// True for an alpha operand: 'A', or an xBase field of type 'A'.
inline bool isAlphaOperand(const TGetFldInfo& info) {
    return info.typ == 'A' || (info.typ == 'C' && info.CBFldType == 'A');
}

}  // namespace qv::core
