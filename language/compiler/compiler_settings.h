// The settings of the whole-source compiler ("Compiler Settings" of the settings file) and the
// policy that tells the run time's compiler from the developer's.
#pragma once

#include <cstdint>
#include <string>

#include "language/compiler/expr_front_ends.h"

namespace qv::platform {
class IniFile;
}

namespace qv::lang {

inline constexpr const char* CompilerSettingsSection = "Compiler Settings";

struct CompilerSettings {
    std::int32_t runCodeSize = 99;       // kept for the developer's buffers
    std::int32_t compiledCodeSize = 99;
    std::int32_t constBuffSize = 99;
    std::int32_t screenBuffLines = 500;  // format lines of one compile
    std::int32_t numberOfFields = 600;
    std::int32_t numberOfLabels = 600;
    bool includeWarnings = true;
    bool debugMode = false;
    std::string libDirectory;            // with a trailing backslash when not empty

    static CompilerSettings read(const platform::IniFile& ini);
};

// What differs between the callers of the one compiler.
struct CompilePolicy {
    WholeSourceOptions expr;             // expression limits and folding
    bool duplicateLabelIsError = false;  // developer: "Duplicate Label: "; run time: the last wins
    bool reportEveryUndefinedField = false;
    bool rollbackOnError = true;         // run time: a failed compile leaves the program as it was

    static CompilePolicy runTime() { return {}; }
};

}  // namespace qv::lang
