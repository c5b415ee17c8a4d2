#pragma once
// Single-row look-ups on the dictionary. Each moves the current record of its table; read
// the columns right after the look-up that found them.

#include "core/runfile/run_file_layout.h"
#include "data/dictionary/cb_mgr.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::data {

// Field names and key names are this wide in the dictionary; buffer names 8.
inline constexpr std::size_t kFieldNameWidth = 15;
inline constexpr std::size_t kBuffNameWidth = 8;

// FILEDICT row of a file field; fills Name, Pos, Typ, Dec, Dsize, ArrayNum, FileFld,
// UpcaseFlg, Alloc and Isize, leaving the rest to the caller.
bool FindField(TCBMgr& cb, std::string_view name, core::TFldSpec& spec);
// FILEDFLD row of a defined field; the field spec is zeroed first.
bool FindDfld(TCBMgr& cb, std::string_view name, core::TFldSpec& spec);
// Positions FILEDBF on the field's row.
bool FindDBFFldName(TCBMgr& cb, std::string_view name);
// Key number of a key name (the whole name must match); 0 when unknown.
std::int32_t GetKeyNum(TCBMgr& cb, std::string_view name);
// FILELOC row of a file by name and company code ("DBF" is looked up as "C  "); the
// FindCBRecRT result (0 found), -1 when the tag cannot be selected.
int GetFilelocVals(TCBMgr& cb, std::string_view fileName, std::string_view extension);
// The FILELOC seek on what stands in the current record's name and company code.
int GetFileloc(TCBMgr& cb);
// ERRMSG text of a message number, trailing blanks removed.
std::optional<std::string> FindErrorRec(TCBMgr& cb, std::int32_t number);

}  // namespace qv::data
