#pragma once
// The keyed files of the file benchmarks: 64-byte records keyed on their first 8 bytes, made
// through the bare record-manager calls, in a directory of this process's own.

#include "data/dictionary/dictionary_builder.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace qv::bench {

// temp/<name>.<pid>: runs of the same benchmark side by side do not share their files.
std::filesystem::path benchDirectory(const std::string& name);

// The record manager's file name buffer for a path.
std::array<char, 255> pathKey(const std::filesystem::path& p);

data::DictFieldDef alphaField(std::string name, int size);

// The 8-byte key of record number v: its last 8 digits, left-padded with `pad` ('0' or ' ').
void putKey(std::array<char, 64>& record, long v, char pad);

// Creates `file` with one unique 8-byte key at the start of its 64-byte records and inserts
// `records` of them: record i (0-based) as `fill` writes it. One transaction around the inserts
// when `oneTransaction`.
using RecordFill = std::function<void(long i, std::array<char, 64>& record)>;
void makeKeyedFile(const std::filesystem::path& file, long records, const RecordFill& fill, bool oneTransaction);

}  // namespace qv::bench
