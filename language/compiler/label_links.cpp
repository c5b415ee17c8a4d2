/*
 * Resolves a redefined label to its newest record and converts label names between the
 * length-prefixed record form and strings.
 */
#include "language/compiler/label_links.h"

#include <algorithm>
#include <cstring>

namespace qv::lang {

std::int32_t followLabelLinks(std::int32_t number, std::int32_t count,
                              const std::function<core::TLabelStruct(std::int32_t)>& labelAt) {
    if (number < 1 || number > count) return number;
    std::int32_t n = number;
    for (std::int32_t steps = 0; steps <= count; ++steps) {
        const std::int32_t link = labelAt(n).FirstUsed;
        // Links are 0-based: with 5 labels, a record holding 4 leads to label 5. Zero, a link past
        // the table or one back to the same label ends the walk.
        if (link <= 0 || link >= count || link + 1 == n) break;
        n = link + 1;
    }
    return n;
}

std::string labelRecordName(const core::TLabelStruct& label) {
    const std::size_t len = std::min<std::size_t>(label.Name[0], 32);
    return std::string(reinterpret_cast<const char*>(label.Name + 1), len);
}

void setLabelRecordName(core::TLabelStruct& label, std::string_view name) {
    std::memset(label.Name, 0, sizeof label.Name);
    const std::size_t len = std::min<std::size_t>(name.size(), 32);
    label.Name[0] = static_cast<std::uint8_t>(len);
    std::memcpy(label.Name + 1, name.data(), len);
}

}  // namespace qv::lang
