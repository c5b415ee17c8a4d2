#pragma once
// A file's dictionary description turned into the column list and the tag list from which
// its xBase table is created or rebuilt.

#include "data/dictionary/cb_mgr.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qv::data {

inline constexpr std::size_t kNoListLimit = std::numeric_limits<std::size_t>::max();

// Number of xBase columns of a file (array elements spread out); -1 on failure.
int GetNumFieldsForInit(TCBMgr& cb, std::string_view buffName);
// One entry per xBase column; the list ends with an entry with an empty Name. maxEntries
// counts the written entries; a file with more fails rather than being cut short.
bool GetFieldsForInit(TCBMgr& cb, std::string_view buffName, std::vector<TCBFldInfo>& list,
                      std::size_t maxEntries = kNoListLimit);
// One entry per dictionary field whose H-type is not blank. requireDbfRow: every field must
// have a FILEDBF row (the file is an xBase table); without it DBFStart is 0 for fields
// that have none.
bool GetAllFieldsForFile(TCBMgr& cb, std::string_view buffName, std::vector<TCBFldInfo>& list,
                         std::size_t maxEntries = kNoListLimit, bool requireDbfRow = true);
// The tag list of a file, entry k - 1 for key k, ended by an entry with an empty Name.
bool GetKeysForInit(TCBMgr& cb, std::string_view buffName, std::vector<TCBKeyInfo>& list);

// The xBase column name of element e (1-based) of a field with `elements` elements whose
// first column is called shortName.
std::string ElementName(std::string_view shortName, int elements, int e);

}  // namespace qv::data
