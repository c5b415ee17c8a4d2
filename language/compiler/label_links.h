// The one convention for label redefinitions, shared by the compilers and the loader: a
// label record that was defined again keeps in FirstUsed the 0-based index of the record
// that redefined it (so its number + 1 is the newer label's number), and every use of the
// old number follows these links to the newest definition. 0 means no link: a redefinition
// always lies after the label it replaces, so index 0 is never a link target.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/runfile/run_file_layout.h"

namespace qv::lang {

// The link value that makes a record point at label `newerNumber` (1-based).
constexpr std::int32_t labelLinkTo(std::int32_t newerNumber) { return newerNumber - 1; }

// Follows the links from label `number` (1-based) over a table of `count` labels; the number
// of the newest definition. A chain longer than the table (a damaged file) stops there.
std::int32_t followLabelLinks(std::int32_t number, std::int32_t count,
                              const std::function<core::TLabelStruct(std::int32_t)>& labelAt);

// The name of a label record (length byte, then up to 32 characters).
std::string labelRecordName(const core::TLabelStruct& label);
void setLabelRecordName(core::TLabelStruct& label, std::string_view name);

}  // namespace qv::lang
