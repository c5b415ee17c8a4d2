#pragma once
// Structural checks of an LMDB file before it is trusted. LMDB follows its pages without
// checking them and maps pages past the end of a short file, so a damaged, truncated or
// foreign file would crash or hang it; these checks read the file themselves.

#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::data::pagecheck {

struct MetaInfo {
    std::uint64_t txnid = 0;     // the newest meta page's transaction
    std::uint64_t lastPage = 0;  // its last page in use
    std::uint64_t fileSize = 0;
};

// Both meta pages sound and the file long enough for each of them. Cheap: two pages.
bool checkMeta(const std::filesystem::path& path, MetaInfo& info, std::string& why);

// Walks every tree that the meta page of transaction `txnid` reaches (0: the newest): the free
// list (each entry of a commit from 1 to this one), the main tree, each sub-database; page
// numbers, kinds, bounds, node sizes, key order and that no page is reached twice. The caller
// keeps that snapshot alive (a read transaction) while another process may write. False with
// `why` when damaged; `stale` when no meta page holds `txnid` any more (a writer moved on
// twice: the caller may retry).
bool checkPages(const std::filesystem::path& path, std::uint64_t txnid, std::string& why, bool* stale = nullptr);

}  // namespace qv::data::pagecheck
