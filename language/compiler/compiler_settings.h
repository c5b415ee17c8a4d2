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
    // Debug words after each operand block: the statement's line and source number
    // (developer), or two zero words (run time: its name table has no entries for them).
    bool realDebugWords = false;
    // A QUIT marked as the program's last command (Exit 254) after the main source, before
    // the code of include and library files.
    bool appendLastQuit = false;
    // #DONTCOMPILE in the main source ends the whole program's compile (developer); the run
    // time still compiles the includes and libraries named so far.
    bool dontCompileSkipsPasses = false;
    // #FORMNOTTOP is accepted without effect.
    bool acceptFormNotTop = false;
    // A missing include or library file is a compile error and registers no source; the run
    // time shows a warning box and goes on.
    bool missingSourceIsError = false;
    // One dictionary field brings in every field of its file.
    bool wholeDictionaryFile = false;
    // #TDATA, #MAINMENU and #FORMSENCRYPTED shape the program's header (the phrase becomes a
    // constant); the running program's header stays as it was loaded.
    bool headerDirectives = false;
    // The compiler itself reports a compile that failed as a whole; the developer's driver
    // reports it, reading TRTCompilerFull::compileCancelled().
    bool reportCancelledCompile = true;
    // #WINREPORT: a template that is missing or unreadable is the hard error "Unable to load
    // report form: ", and a program with enciphered forms reads .RCY (developer); the run
    // time shows "Report not found: " in a box and reads .RTM.
    bool winReportHardErrors = false;
    // A one-line IF ... RET followed by a further word warns that the word is no return value
    // (IF ... THEN RET value returns one).
    bool warnIfRetValue = false;
    // A field operand that begins with a digit is an immediate 32-bit integer.
    bool digitFieldIsImmediate = false;

    static CompilePolicy runTime() { return {}; }
};

}  // namespace qv::lang
