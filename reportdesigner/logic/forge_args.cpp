/*
 * Splits the designer's start line and assigns its parts to ForgeArgs by position, with the
 * password taken out of its brackets.
 */
#include "reportdesigner/logic/forge_args.h"

#include "core/startup/designer_line.h"

namespace qv::ui::forge {

std::string forgePassword(std::string_view parameter, const std::function<std::optional<std::string>()>& passwordFromEnvironment) {
    if (parameter == "[@env]" && passwordFromEnvironment)
        if (auto p = passwordFromEnvironment()) return *p;
    // Shorter text has no pair of characters to remove, and size() - 2 would wrap around. "[abc]"
    // gives "abc".
    if (parameter.size() < 2) return {};
    return std::string(parameter.substr(1, parameter.size() - 2));
}

std::optional<ForgeArgs> parseForgeArgs(const std::vector<std::string>& arguments,
                                        const std::function<std::optional<std::string>()>& passwordFromEnvironment) {
    const auto p = core::splitDesignerLine(arguments);
    // The exact count makes the fixed positions 0 to 8 below valid.
    if (p.size() != 9) return std::nullopt;
    ForgeArgs a;
    a.dictPath = p[0];
    a.reserved2 = p[1];
    a.reserved3 = p[2];
    a.settingsDir = p[3];
    a.defaultDir = p[4];
    a.templateOrServer = p[5];
    a.user = p[6];
    a.password = forgePassword(p[7], passwordFromEnvironment);
    a.processId = p[8];
    return a;
}

}  // namespace qv::ui::forge
