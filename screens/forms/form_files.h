#pragma once
// Finding and reading a program's form files: plain (.DFM) or enciphered (.DCY), on disk or
// in the file-manager store; and the form texts of the failures.

#include "platform/paths/windows_name.h"

#include <string>
#include <string_view>

namespace qv::core {
class TPrgData;
}

namespace qv::ui {

class TQELForm;

namespace form_text {
inline constexpr std::string_view kNotFound = "Screen form not found: ";
inline constexpr std::string_view kNotFoundCaption = "unit";
inline constexpr std::string_view kMismatch = "Encryption String Mismatch: ";
inline constexpr std::string_view kEncryptedFailed = "Unable to load encrypted form: ";
inline constexpr std::string_view kLoadFormCaption = "Unable to load form";
inline constexpr std::string_view kException = "Unable to load form due to an exception (may be blocked or lacking read rights): ";
inline constexpr std::string_view kExceptionCaption = "Exception error loading form";
inline constexpr std::string_view kStoreFailed = "Unable to load form: ";
inline constexpr std::string_view kStoreCaption = "Load form error";
}  // namespace form_text

// CheckAndLoadForm: finds, deciphers and loads the form file into the form and compiles its
// attached source; every failure has shown its box. An empty name loads nothing.
bool CheckAndLoadForm(core::TPrgData& prg, std::string_view formName, TQELForm& form);

// The name without directory and extension, as DFMName and ProgramName hold them.
inline std::string bareName(std::string_view name) {
    std::string file = platform::windowsFileName(std::string(name));
    if (auto slash = file.find_last_of('/'); slash != std::string::npos) file = file.substr(slash + 1);
    if (auto dot = file.find_last_of('.'); dot != std::string::npos) file = file.substr(0, dot);
    return file;
}

}  // namespace qv::ui
