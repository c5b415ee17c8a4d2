#pragma once
// A structural check of an index file before LMDB maps it. LMDB follows its pages without
// checking them, so a damaged or foreign file could crash it; this walks every tree that
// the newest meta page reaches (the free list, the main tree, each sub-database) and checks
// page numbers, kinds, bounds, node sizes and the free lists' entries and page lists.

#include <filesystem>
#include <string>

namespace qv::data::xbase {

bool checkIndexPages(const std::filesystem::path& path, std::string& why);

}  // namespace qv::data::xbase
