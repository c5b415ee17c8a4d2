#include "language/fieldcmds/field_command_seams.h"

#include "core/program/prg_data.h"

#include <algorithm>
#include <limits>

namespace qv::lang {

std::optional<RecordBufferInfo> FieldCommandSeams::recordBuffer(core::TPrgData& prg, std::int32_t fileHndl) {
    if (fileHndl == 0) return std::nullopt;
    for (std::size_t i = 0; i < prg.FileBufferList.size(); ++i) {
        const auto& b = prg.FileBufferList[i];
        if (b.BuffPtr == 0 || b.FileHndl != fileHndl) continue;
        // The buffer is its own block of the address space: what is left of it from its
        // start is its size.
        const std::size_t extent = core::addressSpace().extent(b.BuffPtr);
        if (extent == 0) return std::nullopt;
        const auto size = static_cast<std::int32_t>(
            std::min<std::size_t>(extent, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
        return RecordBufferInfo{b.BuffPtr, size, static_cast<std::int32_t>(i + 1)};
    }
    return std::nullopt;
}

namespace {
FieldCommandSeams defaults;
FieldCommandSeams* current = &defaults;
}  // namespace

FieldCommandSeams& fieldCommandSeams() { return *current; }
void setFieldCommandSeams(FieldCommandSeams* seams) { current = seams ? seams : &defaults; }

}  // namespace qv::lang
