/*
 * Carries a query result into program fields or into the text of an output file. storeRowsInArray
 * lists the target's elements with elementsOf and passes each value to storeText, which wraps it
 * as an 'A' field for SaveFldValue; rowLines builds plain text instead.
 */
#include "library/functions/sql/result_values.h"

#include "core/memory/address_space.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace qv::lang {

std::vector<core::TGetFldInfo> elementsOf(const core::TGetFldInfo& f) {
    std::vector<core::TGetFldInfo> out;
    if (f.arrayNum <= 0) {
        out.push_back(f);
        return out;
    }
    // An element GetArrayLoc2 cannot locate is left out, so the list may be shorter than arrayNum.
    for (std::int32_t n = 1; n <= f.arrayNum; ++n)
        if (auto e = GetArrayLoc2(n, f)) out.push_back(*e);
    return out;
}

void storeText(core::TPrgData& prg, const core::TGetFldInfo& target, std::string_view text) {
    // An empty text still gets a one-byte block, so the source field has an address, while its
    // stated length stays 0.
    const std::size_t len = std::max<std::size_t>(text.size(), 1);
    core::AddressBlock scratch(len);
    if (!scratch) return;
    std::memset(scratch.data(), ' ', len);
    // A cleared element's text is empty and may have no bytes behind it at all.
    if (!text.empty()) std::memcpy(scratch.data(), text.data(), text.size());
    const core::TGetFldInfo source = fieldInfo('A', scratch.addr(), static_cast<std::int32_t>(text.size()),
                                               static_cast<std::int32_t>(text.size()));
    SaveFldValue(prg, target, 0, source);
}

std::string storeRowsInArray(core::TPrgData& prg, const core::TGetFldInfo& array, const sql::SqlResult& result) {
    const auto elements = elementsOf(array);
    std::size_t count = 0;
    for (const auto& row : result.rows) count += row.size();
    // Counted before the first store, so an oversized result changes nothing. Two rows of 3 values
    // in an array of 8 fill elements 1 to 6, and the last loop clears 7 and 8.
    if (count > elements.size())
        return fmt::format("The result has {} values but the array holds {}", count, elements.size());
    std::size_t i = 0;
    for (const auto& row : result.rows)
        for (const auto& v : row) storeText(prg, elements[i++], v ? *v : std::string{});
    for (; i < elements.size(); ++i) storeText(prg, elements[i], {});
    return {};
}

std::string rowLines(const sql::SqlResult& result) {
    std::string text;
    for (const auto& row : result.rows) {
        for (const auto& v : row) {
            // A NULL adds its blank and nothing else: the values A, NULL, 7 become " A  7".
            text += ' ';
            if (v) text += *v;
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace qv::lang
