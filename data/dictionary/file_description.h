#pragma once
// Application files described in a small text, so that a new installation needs no code:
//
//   # comment
//   FILE CUSTOMER KEYED [BUFFER CUST] [COMPANY B01] [LOCATION DATA] [SIZE n] [DESCRIPTION "text"]
//     FIELD CUSTNO A 8 [UPPER]
//     FIELD BALANCE N 10 2
//     FIELD PHONES A 12 ARRAY 3
//     FIELD NOTES M 12
//     KEY CUSTKEY 1 CUSTNO [UNIQUE] [DESCENDING] [NOCASE] [FIXED]
//   END
//
// Kinds: KEYED (a keyed file NAME.B<company>, company code default "  ") or XBASE (a table
// NAME.DBF with its index). Several KEY lines with one number are the segments of that key,
// in order. Words are case-insensitive; names are upper-cased.

#include "data/dictionary/dictionary_builder.h"
#include "data/keyed/field_block.h"
#include "platform/result.h"

#include <filesystem>
#include <string_view>

namespace qv::data {

// The files of a description; a mistake fails with "line N: what".
platform::Result<DictionaryContent> parseFileDescription(std::string_view text);

// Where each described file lives: its FILELOC directory against the data directory, named
// as the run time looks it up.
std::filesystem::path describedFilePath(const DictFileDef& file, const std::filesystem::path& dataDir);

// Creates the described files empty. Without overwrite, an existing file is refused before
// anything is created.
// The xBase column a field of a table becomes.
std::string tableColumnOf(const DictFieldDef& field);

// The create layout of a keyed file (file spec and key segment specs) as the description asks,
// followed by its fields (one per element of an array) for a back end that keeps them apart.
std::vector<std::uint8_t> keyedCreateSpec(const DictFileDef& file);
std::vector<keyed::FieldColumn> keyedFieldColumns(const DictFileDef& file);

// Creates one described file empty at path (replacing what is there).
platform::Result<void> createDescribedFile(const std::filesystem::path& path, const DictFileDef& file);

platform::Result<void> createDescribedFiles(const DictionaryContent& content, const std::filesystem::path& dataDir,
                                            bool overwrite);

}  // namespace qv::data
