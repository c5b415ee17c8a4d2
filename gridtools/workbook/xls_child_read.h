#pragma once
// The .xls reader run in a child process: the old format's library is not trusted with
// damaged files, so a fault in it ends that child, and the caller gets an error instead.

#include "gridtools/workbook/workbook.h"

#include <filesystem>

namespace qv::ui::grid {

WorkbookRead readXlsInChild(const std::filesystem::path& file);

}  // namespace qv::ui::grid
