/*
 * Reads and writes the operands of the running program's command for the screen handlers. Reading
 * goes through the spec line, where type 0 marks an operand that was left out. Storing puts the
 * value into a temporary address-space block first, because SaveFldValue takes its source as a
 * described field, not as a C++ value.
 */
#include "screens/oldstyle/command_support.h"

#include "core/program/run_time_globals.h"

#include "core/errors/run_error.h"
#include "core/memory/address_space.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qv::ui::oldstyle {

core::TPrgData& prg() {
    if (!core::PrgData) throw core::RunError(39);
    return *core::PrgData;
}

// Testing the type first keeps an omitted operand apart from one that was given as 0.
std::optional<std::int32_t> optionalInt(core::TPrgData& p, std::int32_t offset) {
    if (p.GetSLTyp(offset) == 0) return std::nullopt;
    return p.GetSLInt(offset);
}

char letterOperand(core::TPrgData& p, std::int32_t offset) {
    if (p.GetSLTyp(offset) == 0) return 0;
    const std::string s = p.GetSLString(offset);
    // Leading spaces are skipped, so "  yes" gives 'Y'. The cast is needed because toupper is
    // undefined for negative char values.
    for (char c : s)
        if (c != ' ') return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return 0;
}

void storeInt(core::TPrgData& p, std::int32_t offset, std::int32_t value) {
    const core::TSpecLinePtr target = p.GetSLInfo(offset);
    if (target.Typ == 0) return;
    core::AddressBlock block(4);
    std::memcpy(block.data(), &value, 4);
    const core::TGetFldInfo source = lang::fieldInfo('R', block.addr(), 11, 4);
    lang::SaveFldValue(p, target.Typ, target.Loc, source);
}

void storeText(core::TPrgData& p, std::int32_t offset, const std::string& text) {
    const core::TSpecLinePtr target = p.GetSLInfo(offset);
    if (target.Typ == 0) return;
    // An empty text still gets a block of one byte, while the field described below keeps length
    // 0.
    core::AddressBlock block(std::max<std::size_t>(1, text.size()));
    if (!text.empty()) std::memcpy(block.data(), text.data(), text.size());
    const auto n = static_cast<std::int32_t>(text.size());
    const core::TGetFldInfo source = lang::fieldInfo('A', block.addr(), n, n);
    lang::SaveFldValue(p, target.Typ, target.Loc, source);
}

std::vector<core::TSpecLinePtr> listOperandRefs(core::TPrgData& p, const core::TSpecLinePtr& list) {
    std::vector<core::TSpecLinePtr> out;
    if (list.Typ == 0) return out;
    core::TGetFldInfo items;
    p.GetFld(list.Typ, list.Loc, items);
    if (items.typ == 0) return out;
    const auto bytes = core::addressSpace().bytes(items.loc, static_cast<std::size_t>(std::max(0, items.dsize)));
    // Stops at a zero type byte or when fewer than 5 bytes remain. With two entries and the
    // closing zero, 11 bytes, it reads at 0 and 5 and ends at 10.
    for (std::size_t i = 0; i + 5 <= bytes.size() && bytes[i] != 0; i += 5) {
        std::int32_t loc = 0;
        for (int b = 0; b < 4; ++b)
            loc |= static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[i + 1 + static_cast<std::size_t>(b)]) << (8 * b));
        out.push_back({static_cast<char>(bytes[i]), loc});
    }
    return out;
}

bool isListConstant(core::TPrgData& p, const core::TSpecLinePtr& operand) {
    if (operand.Typ != 'C') return false;
    core::TGetFldInfo items;
    p.GetFld(operand.Typ, operand.Loc, items);
    // Whole entries plus one closing byte: sizes 1, 6 and 11 pass, 10 and 12 do not. Size 1 is the
    // empty list.
    if (items.typ != 'A' || items.dsize < 1 || items.dsize % 5 != 1) return false;
    const auto bytes = core::addressSpace().bytes(items.loc, static_cast<std::size_t>(items.dsize));
    for (std::size_t i = 0; i + 5 < bytes.size(); i += 5)
        if (bytes[i] == 0) return false;
    return bytes.back() == 0;
}

}  // namespace qv::ui::oldstyle
