#pragma once
// The file-manager store WQELFMGR: programs, sources, forms and reports kept as memo rows.
// While FileMgrInUse is set every loader reads from here, by upper-case name and extension
// with any directory ignored, and never from the disk.

#include "data/dictionary/cb_mgr.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::data {

// Positions the store on the file; true when found. Deleted entries are not found.
bool FindMgrFile(TCBMgr& cb, std::string_view fileName);
// What the store holds under a name: the live entry (positioned on), else a deleted one that a
// writer may take back (positioned on), else nothing.
enum class MgrRow { Absent, Live, Deleted };
MgrRow FindMgrRow(TCBMgr& cb, std::string_view fileName);
// Takes the file out of the store (its row is marked deleted); true when no live entry of
// that name is left, also when there was none.
bool DeleteMgrFile(TCBMgr& cb, std::string_view fileName);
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
