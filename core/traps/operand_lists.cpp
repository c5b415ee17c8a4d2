/*
 * Reads zero-ended lists out of operand storage. operandStorage copies the bytes within reach, and
 * the two list readers decode that copy, stopping at the terminator or at its end, whichever comes
 * first.
 */
#include "core/traps/operand_lists.h"

#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/runfile/run_file_codec.h"

#include <algorithm>

namespace qv::core {

std::vector<std::uint8_t> operandStorage(const TGetFldInfo& info) {
    if (info.typ == 0 || info.typ == 'C' || info.loc == 0 || info.isize <= 0) return {};
    // The smaller limit wins: an isize of 10 with 6 bytes left in the block copies 6.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(info.isize), addressSpace().extent(info.loc));
    if (n == 0) return {};
    const auto b = addressSpace().bytes(info.loc, n);
    return {b.begin(), b.end()};
}

std::vector<std::int32_t> trapNumberList(TPrgData& prg, std::int32_t specOffset) {
    TGetFldInfo info;
    prg.GetSLFld(specOffset, info);
    std::vector<std::int32_t> out;
    for (std::uint8_t b : operandStorage(info)) {
        if (b == 0) break;
        out.push_back(b);
    }
    return out;
}

std::vector<TSpecLinePtr> operandRefList(const TGetFldInfo& listOperand) {
    const std::vector<std::uint8_t> bytes = operandStorage(listOperand);
    std::vector<TSpecLinePtr> out;
    // A tail too short for a whole reference is dropped: 12 bytes hold at most two 5-byte
    // references.
    for (std::size_t at = 0; at + sizeof(TSpecLinePtr) <= bytes.size(); at += sizeof(TSpecLinePtr)) {
        const TSpecLinePtr r = decodeSpecLinePtr(bytes.data() + at);
        if (r.Typ == 0) break;
        out.push_back(r);
    }
    return out;
}

}  // namespace qv::core
