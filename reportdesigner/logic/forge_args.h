#pragma once
// The designer's nine start parameters. They are taken as one line split at blanks, with
// double quotes holding a blank or an empty value together; that is how our callers pass
// a directory with a blank in it (see quoteForgeArgument).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::forge {

struct ForgeArgs {
    std::string dictPath, reserved2, reserved3, settingsDir, defaultDir, templateOrServer, user, password, processId;
    bool namesTemplate() const { return templateOrServer != "~~"; }
    // The run time passes a template with "~~" as the user; the developer passes its server and
    // user. Only the second asks for a database server.
    bool wantsServer() const { return namesTemplate() && user != "~~"; }
};

// The parameters as the designer counts them: the arguments joined by blanks, split again.
std::vector<std::string> splitForgeLine(const std::vector<std::string>& arguments);
// A value as a caller writes it on the designer's line: quoted when it holds a blank or is empty.
std::string quoteForgeArgument(std::string_view value);

// "[]" gives ""; otherwise the first and the last character go, whatever they are. "[@env]"
// means the caller kept the password out of the line, in `passwordFromEnvironment`.
std::string forgePassword(std::string_view parameter, const std::function<std::optional<std::string>()>& passwordFromEnvironment);

// nullopt unless there are exactly nine parameters.
std::optional<ForgeArgs> parseForgeArgs(const std::vector<std::string>& arguments,
                                        const std::function<std::optional<std::string>()>& passwordFromEnvironment);

}  // namespace qv::ui::forge
