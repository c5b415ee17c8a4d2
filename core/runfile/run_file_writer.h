#pragma once
// Writes a new-style run file from its parts: the inverse of readRunFile. The sizes in the
// header are taken from the parts, so a header can never disagree with what follows it.
//
// Block order: 128-byte header block (header + 34 zero bytes), the 100-entry file-buffer
// table, the command records and one all-zero record, the constants, its spec bytes, the
// labels (only when there are any), the source names (only in a debug program), the fields.

#include "core/runfile/run_file_reader.h"

#include <cstdint>
#include <vector>

namespace qv::core {

// Sets CodeSize, ConstSize, SpecSize, LabelSize, NumLabels, NumFlds, FldNameSize and PrgNames
// from the parts. `image.code` holds the compiled commands without the closing zero record.
void completeRunFileSizes(RunFileImage& image);

// The file's bytes. The image must be new style (77-byte field specs, QWINB tag); its
// prgNames are written only when DebugFlg is set, each blank padded to 60 characters.
std::vector<std::uint8_t> encodeRunFile(const RunFileImage& image);

}  // namespace qv::core
