/*
 * Sorts a run time's arguments into forms by their count, and carries a parent's parameter string
 * to a child. buildChildLaunch puts the enciphered string in an environment variable and a marker
 * in the first of three arguments. On the child's side takeParamStringFromEnvironment fetches and
 * removes the variable, parseCommandLine takes its text in place of the marker, and readChildStart
 * deciphers and parses it.
 */
#include "core/startup/command_line.h"

#include "core/cipher/param_cipher.h"

#include <cstdlib>

namespace qv::core {

namespace {
constexpr std::string_view kRunPrgMarker = "/runprg:";
constexpr std::size_t kRunPrgMax = 255;

std::string withTrailingSeparator(std::string_view dir) {
    std::string d(dir);
    // An empty directory becomes a lone backslash; one that ends in either separator is kept as it
    // is.
    if (d.empty() || (d.back() != '\\' && d.back() != '/')) d += '\\';
    return d;
}

std::string upper(std::string_view text) {
    std::string s(text);
    // Only a to z change; bytes above ASCII stay as they are.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}
}  // namespace

RuntimeCommandLine parseCommandLine(std::span<const std::string> args,
                                    std::optional<std::string_view> environmentParams) {
    RuntimeCommandLine line;
    switch (args.size()) {
    case 0:
        line.form = CommandLineForm::None;
        break;
    case 1:
        line.form = CommandLineForm::DataDir;
        line.dataDir = withTrailingSeparator(args[0]);
        break;
    case 2: {
        line.form = CommandLineForm::DataDirRunPrg;
        line.dataDir = withTrailingSeparator(args[0]);
        // The name is what follows the marker, wherever the marker stands.
        const auto at = args[1].find(kRunPrgMarker);
        // With "/runprg:menu" the name starts at index 8 and becomes "MENU". Without the marker
        // the form stays DataDirRunPrg and no name is set.
        if (at != std::string::npos)
            line.runPrg = upper(std::string_view(args[1]).substr(at + kRunPrgMarker.size(), kRunPrgMax));
        break;
    }
    case 3:
        if (args[0] == kParamFromEnvironment) {
            // The marker without a parameter string can't describe a child, so the line falls to
            // Other, as it does for an empty first argument.
            if (!environmentParams || environmentParams->empty()) {
                line.form = CommandLineForm::Other;
                break;
            }
            line.encipheredParams = std::string(*environmentParams);
        } else if (args[0].empty()) {
            line.form = CommandLineForm::Other;
            break;
        } else {
            line.encipheredParams = args[0];
        }
        line.form = CommandLineForm::Child;
        line.passedValues = args[1];
        line.tag = args[2];
        break;
    default:
        line.form = CommandLineForm::Other;
        break;
    }
    return line;
}

platform::Result<ChildStart> readChildStart(const RuntimeCommandLine& line) {
    if (line.form != CommandLineForm::Child) return platform::fail("Not started as a child run time.");
    const std::string plain = DecryptParamStr(line.encipheredParams);
    // An empty text counts as failed deciphering and is refused before parsing is tried.
    if (plain.empty()) return platform::fail("The parameter string could not be deciphered.");
    auto parsed = parseParamString(plain);
    if (!parsed) return platform::fail(parsed.error());
    return ChildStart{std::move(parsed).value(), passedValuesParam(line.passedValues)};
}

platform::Result<ChildLaunch> buildChildLaunch(const ParamString& params, std::string passedValues,
                                            std::string tag) {
    auto plain = buildParamString(params);
    if (!plain) return platform::fail(plain.error());
    ChildLaunch launch;
    launch.arguments = {std::string(kParamFromEnvironment), std::move(passedValues), std::move(tag)};
    launch.environment.emplace_back(std::string(kParamStringVariable), EncryptParamStr(*plain));
    if (!params.IniPath.empty()) launch.environment.emplace_back(std::string(kSettingsDirVariable), params.IniPath);
    return launch;
}

std::optional<std::string> takeParamStringFromEnvironment() {
    const std::string name(kParamStringVariable);
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    // Copied before the variable is removed, since unsetenv may invalidate the pointer from
    // getenv. Once it is removed, processes started later don't inherit it.
    std::string copy(value);
    ::unsetenv(name.c_str());
    return copy;
}

}  // namespace qv::core
