#pragma once
// The file-manager store WQELFMGR: programs, sources, forms and reports kept as memo rows.
// While FileMgrInUse is set every loader reads from here, by upper-case name and extension
// with any directory ignored, and never from the disk.

#include "data/dictionary/cb_mgr.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::data {

// Positions the store on the file; true when found.
bool FindMgrFile(TCBMgr& cb, std::string_view fileName);
// The current row's FileCurr bytes into stream (replacing what it held); false on failure.
bool LoadStreamFromCBFld(TCBMgr& cb, std::string& stream);
// The file exists in the store when it is in use, else on disk.
bool FileExistsFM(TCBMgr& cb, std::string_view fileName);

// What a loader of run files, sources, forms or templates reads: the store's bytes while
// it is in use, else the disk file's. nullopt when the file is not there.
std::optional<std::string> LoadFileBytes(TCBMgr& cb, std::string_view fileName);

}  // namespace qv::data

#include "core/program/program_seams.h"

namespace qv::data {

// The stored run program of that name (the kind its extension names first, then the other;
// any directory ignored), as the program loader's seam wants it; nullopt when the store has none.
std::optional<core::ProgramSeams::StoreEntry> StoreRunEntry(TCBMgr& cb, std::string_view name);

}  // namespace qv::data
