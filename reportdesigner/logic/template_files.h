#pragma once
// A template on disk as the designer keeps it: before a file is overwritten its previous
// version is copied beside it with the extension ".btm" (an older copy is replaced).

#include "platform/result.h"
#include "reports/model/report_classes.h"

#include <filesystem>
#include <string>

namespace qv::ui::forge {

// The bytes the designer writes: the binary form unless the report asks for text.
std::string templateBytes(const reports::Report& report);

std::filesystem::path backupPathOf(const std::filesystem::path& file);
// Copies an existing file to its ".btm" copy first when `keepBackup`.
platform::Result<void> saveTemplateFile(const reports::Report& report, const std::filesystem::path& file, bool keepBackup);

}  // namespace qv::ui::forge
