#pragma once
// The application files an existing dictionary describes, read back from its tables: what a
// later build compares its new description with, and the layout the old records have.

#include "data/dictionary/dictionary_builder.h"
#include "platform/result.h"

#include <filesystem>
#include <vector>

namespace qv::data {

// Each described file with its fields at their offsets (keys are not read: the data files
// themselves say what keys they have). The dictionary's own tables are left out.
platform::Result<std::vector<DictFileDef>> readDescribedFiles(const std::filesystem::path& dir);

}  // namespace qv::data
