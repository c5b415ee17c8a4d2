#pragma once
// The importer's unattended conversion: the first sheet of a workbook into an .xlsx file.

#include "platform/result.h"

#include <filesystem>

namespace qv::ui::grid {

// Refuses a missing input, a workbook without sheets, an empty output name and a read error
// (nothing is written then: a damaged workbook is not half converted).
platform::Result<void> convertFirstSheet(const std::filesystem::path& input, const std::filesystem::path& output);

}  // namespace qv::ui::grid
