#pragma once
// The forms of the run time's command line, parsed from argv without touching the disk.
// Which directory really holds the settings file is the caller's check.

#include "core/startup/param_string.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

enum class CommandLineForm {
    None,          // no parameters: the developer location from the registry stand-in
    DataDir,       // one parameter: a data directory
    DataDirRunPrg, // two: a data directory and (maybe) "/runprg:<program>"
    Child,         // three: started by a run time or the developer
    Other,         // any other count: like None, without the registry lookup
};

// A child's first parameter that says "the parameter string is in the environment".
inline constexpr std::string_view kParamFromEnvironment = "@env";
// The environment variable that carries the enciphered parameter string to a child.
inline constexpr std::string_view kParamStringVariable = "QV7RT_PARAMSTR";
// The directory of the parent's settings file (no secret): the child reads its phrases there
// before it deciphers the parameter string.
inline constexpr std::string_view kSettingsDirVariable = "QV7RT_SETTINGSDIR";

struct RuntimeCommandLine {
    CommandLineForm form = CommandLineForm::None;
    // DataDir / DataDirRunPrg: the first parameter with a trailing backslash added when it
    // ends in no separator; use it only when it holds "qelpro7.ini".
    std::string dataDir;
    // DataDirRunPrg with the lower-case marker: the upper-cased name after it (up to 255 characters).
    std::optional<std::string> runPrg;
    // Child: the enciphered parameter string (from the environment when the first parameter is
    // kParamFromEnvironment), the raw second and third parameters.
    std::string encipheredParams;
    std::string passedValues;
    std::string tag;
};

// `args` excludes the program name. `environmentParams` is the value of kParamStringVariable,
// when set. A child form whose first parameter is empty, or names the environment that holds
// nothing, is treated as Other (the run time then starts as a first process would).
RuntimeCommandLine parseCommandLine(std::span<const std::string> args,
                                    std::optional<std::string_view> environmentParams);

// What a child takes from its command line: the parameter string's fields and `ParamPassStr`.
struct ChildStart {
    ParamString params;
    std::string ParamPassStr;
};

// Deciphers and parses a Child command line. A string that does not decipher or parse is an
// error; the caller reports it and ends.
platform::Result<ChildStart> readChildStart(const RuntimeCommandLine& line);

// The argv and environment for starting a child run time. The parameter string (it holds the
// server password) travels in the environment, never on the command line, which every local
// user can read.
struct ChildLaunch {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
};

// `passedValues`: the text from buildPassedValues, or "extra_param"; `tag`: "extra_param" from
// a run time, "QELPRO7" from the developer.
platform::Result<ChildLaunch> buildChildLaunch(const ParamString& params, std::string passedValues,
                                            std::string tag);

// Reads the environment variable and removes it, so that nothing this process starts inherits it.
std::optional<std::string> takeParamStringFromEnvironment();

}  // namespace qv::core
