#pragma once
// Reads a run file of either style from one byte block into its parts. The file is outside
// input: every count, size and offset is checked against the file's length and against each
// other before use, so a damaged file gives a clear error and never an out-of-bounds read.

#include "core/runfile/run_file_layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::core {

struct RunFileImage {
    TPci pci{};                       // as in the file
    bool oldStyle = false;
    std::array<TBufferList, runfile::BufferCount> buffers{};
    std::vector<TPrgPtr> code;        // new style
    std::vector<TPrgPtrOld> oldCode;  // old style (CodeSize div 7 records)
    std::vector<std::uint8_t> constants;
    std::vector<std::uint8_t> spec;
    std::vector<TLabelStruct> labels;          // old style: made from the code offsets
    std::vector<TLabelSpecOld> oldLabelNames;  // old style with IncLabels
    std::vector<std::string> prgNames;         // debug programs: 60 characters each
    std::vector<TFldSpec> fields;              // NumFlds + NumExtraFlds, widened to 77 bytes

    // Offsets of the parts in the file.
    std::int32_t codeStart = 0, constStart = 0, specStart = 0, labelsStart = 0, labelNamesStart = 0,
                 prgNamesStart = 0, fieldsStart = 0;
};

enum class RunFileProblem {
    None,
    NotAProgram,   // unknown tag
    Damaged,       // sizes, counts or offsets that do not fit
};

struct RunFileReadResult {
    std::optional<RunFileImage> image;
    RunFileProblem problem = RunFileProblem::None;
    std::string detail;               // what did not fit, for the damaged-file message
};

// Largest field storage a run file may ask for.
inline constexpr std::int64_t MaxFieldSegment = std::int64_t{64} << 20;

RunFileReadResult readRunFile(std::span<const std::uint8_t> bytes);

// The object overlay of old-style programs: an old-style header, then from offset 128 its
// command records, constants, spec bytes and field specs one after another.
RunFileReadResult readOverlay(std::span<const std::uint8_t> bytes);

// Prepends the overlay's code, constants, spec bytes and fields to a program's own.
void applyOverlay(RunFileImage& program, const RunFileImage& overlay);

// The texts shown for a file that cannot be loaded.
std::string notAProgramMessage();
std::string damagedRunFileMessage(const std::string& fileName, const std::string& detail);
inline constexpr const char* OverlayFileName = "BRZ50.OVL";
inline constexpr const char* OverlayMissingMessage =
    "This program requires BRZ50.OVL to run and it was not found.";

}  // namespace qv::core
