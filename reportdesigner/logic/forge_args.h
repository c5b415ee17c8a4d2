#pragma once
// The designer's nine start parameters, split as core/startup/designer_line.h says.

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
    // user. Only the second asks for a logon to the installation's data server.
    bool wantsServer() const { return namesTemplate() && user != "~~"; }
};

// "[]" gives ""; otherwise the first and the last character go, whatever they are. "[@env]"
// means the caller kept the password out of the line, in `passwordFromEnvironment`.
std::string forgePassword(std::string_view parameter, const std::function<std::optional<std::string>()>& passwordFromEnvironment);

// nullopt unless there are exactly nine parameters.
std::optional<ForgeArgs> parseForgeArgs(const std::vector<std::string>& arguments,
                                        const std::function<std::optional<std::string>()>& passwordFromEnvironment);

}  // namespace qv::ui::forge
