#pragma once
// Completes or discards a memo compress or pack that a crash interrupted, before the table
// is opened.

#include <filesystem>

namespace qv::data::xbase {

void finishInterruptedCompress(const std::filesystem::path& dbf);

}  // namespace qv::data::xbase
