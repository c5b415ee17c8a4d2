#pragma once
// Brings an application's data file from the layout it has to the one a new description
// gives it, every record kept: a keyed file is rebuilt with its records moved field by field
// (by name) and counted, a table gets its new columns with the values of the old ones. A
// change that would lose a stored value (a field left out, a size cut below a value, a new
// unique key two records share) fails naming the first such value, unless allowed. The old
// file is kept beside as NAME.EXT.old (or .old2, ...); a failure leaves the file as it was.

#include "data/dictionary/dictionary_builder.h"
#include "platform/result.h"

#include <filesystem>
#include <optional>

namespace qv::data {

struct RestructureOutcome {
    bool changed = false;               // false: the file already had the layout
    long records = 0;
    std::filesystem::path keptCopy;     // the old file, when changed
};

// before: the file's layout as the old dictionary gave it (a keyed file needs it when it holds
// records; a table's own columns say what it holds). A dry run does everything but put the
// new file in place, so that every file can be checked before any is changed.
platform::Result<RestructureOutcome> restructureFile(const std::filesystem::path& path,
                                                     const std::optional<DictFileDef>& before,
                                                     const DictFileDef& after, bool allowLoss, bool dryRun);

// The records a data file holds; nullopt when it cannot be opened.
std::optional<long> recordCount(const std::filesystem::path& path, char recType);

// A free name for the old file's copy: NAME.EXT.old, else .old2, .old3, ...
std::filesystem::path keptCopyName(const std::filesystem::path& path);

}  // namespace qv::data
