/*
 * Compiles into vectors owned by the target, with no program behind them. Constants are appended
 * up to a fixed capacity, and names resolve against the target's own field list and label map.
 * Offsets and field numbers are positions in those lists, so dropping constants invalidates the
 * offsets of the dropped tail.
 */
#include "language/compiler/memory_compile_target.h"

#include "language/compiler/compiler_messages.h"

namespace qv::lang {
namespace {

// Field names compare as their first 15 characters.
std::string fieldKey(std::string_view name) { return std::string(name.substr(0, 15)); }

}  // namespace

MemoryCompileTarget::MemoryCompileTarget(ProgramStyle style, std::size_t constCapacity, MissingField missing)
    : style_(style), capacity_(constCapacity), missing_(missing) {}

std::int32_t MemoryCompileTarget::putConst(std::span<const std::uint8_t> entry) {
    // A full buffer is left untouched; the failure value is -1 because 0 is a valid offset.
    if (consts_.size() + entry.size() > capacity_) return -1;
    auto off = static_cast<std::int32_t>(consts_.size());
    consts_.insert(consts_.end(), entry.begin(), entry.end());
    return off;
}

void MemoryCompileTarget::dropConstTail(std::size_t bytes) {
    consts_.resize(bytes > consts_.size() ? 0 : consts_.size() - bytes);
}

std::int32_t MemoryCompileTarget::addField(std::string_view name) {
    fields_.push_back(fieldKey(name));
    // With 5 temporaries the first declared field gets 5 + 1 - 1 = 5, the next one 6.
    return style_.numTempFlds + static_cast<std::int32_t>(fields_.size()) - 1;
}

std::int32_t MemoryCompileTarget::fieldNumber(std::string_view name, Diagnostics& diag) {
    auto key = fieldKey(name);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == key) return style_.numTempFlds + static_cast<std::int32_t>(i);
    if (missing_ == MissingField::Declare) return addField(name);
    diag.error(std::string(compiler_msg::FieldNotFound1) + std::string(name) + compiler_msg::FieldNotFound2, {});
    return 0;
}

std::optional<std::int32_t> MemoryCompileTarget::userFunction(std::string_view name) {
    auto it = labels_.find(name);
    if (it == labels_.end()) return std::nullopt;
    return it->second;
}

}  // namespace qv::lang
