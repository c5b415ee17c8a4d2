// Puts a compiled program on the disk: ".RUN" for an old-style program, ".RWN" (always
// enciphered under the run-file phrase) for a Windows-style one. The bytes go to a
// temporary file beside the target that is renamed over it only when complete, so a crash
// never leaves a truncated run file under the real name.
#pragma once

#include <filesystem>
#include <string>

#include "core/runfile/run_file_reader.h"

namespace qv::ui {

namespace runfile_msg {
inline constexpr const char* CreateRun = "Unable to create RUN file.";
inline constexpr const char* CreateRwn = "Unable to create RWN file.";
inline constexpr const char* WriteExecutable = "Error while writing to executable file.";
inline constexpr const char* WriteRwn = "Error while writing to RWN file.";
inline constexpr const char* WriteRun = "Error while writing to RUN file.";
// Our reason when the file-manager store could not be changed.
inline constexpr const char* StoreRefused = "the file-manager store refused it";
}  // namespace runfile_msg

// The program's name with its extension changed to RWN or RUN.
std::filesystem::path runFileNameFor(const std::filesystem::path& program, bool windowsStyle);

// Removes an old run file of that name; true when none is left, else the system's reason.
bool removeOldRunFile(const std::filesystem::path& runFile, std::string* reason = nullptr);

struct RunFileWriteResult {
    bool ok = false;
    std::string error;   // one of runfile_msg when !ok
    std::string reason;  // the system's reason when !ok
};

// Completes the image's sizes, encodes it and writes it (enciphered when windowsStyle).
RunFileWriteResult writeRunFile(const std::filesystem::path& runFile, core::RunFileImage image, bool windowsStyle);

// The same program put into the file-manager store under the run file's name (type RUN or
// RWN) instead of onto the disk.
class CompileStore;
RunFileWriteResult storeRunFile(CompileStore& store, const std::string& runFileName, core::RunFileImage image,
                                bool windowsStyle);
// Takes an old run file of that name out of the store; true when none is left there.
bool removeStoredRunFile(CompileStore& store, const std::string& runFileName);

// Writes bytes to `file` through a temporary file and a rename; false (and nothing left
// behind, the old file as it was) on any failure, with the system's reason.
bool replaceFileAtomically(const std::filesystem::path& file, std::string_view bytes, bool& created,
                           std::string* reason = nullptr);

}  // namespace qv::ui
