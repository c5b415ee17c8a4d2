#include "reportdesigner/logic/forge_args.h"

namespace qv::ui::forge {

std::vector<std::string> splitForgeLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i) line += ' ';
        line += arguments[i];
    }
    std::vector<std::string> out;
    std::string current;
    bool inQuotes = false, started = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            started = true;
        } else if (c == ' ' && !inQuotes) {
            if (started) out.push_back(std::move(current));
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started) out.push_back(std::move(current));
    return out;
}

std::string quoteForgeArgument(std::string_view value) {
    if (!value.empty() && value.find(' ') == std::string_view::npos) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

std::string forgePassword(std::string_view parameter, const std::function<std::optional<std::string>()>& passwordFromEnvironment) {
    if (parameter == "[@env]" && passwordFromEnvironment)
        if (auto p = passwordFromEnvironment()) return *p;
    if (parameter.size() < 2) return {};
    return std::string(parameter.substr(1, parameter.size() - 2));
}

std::optional<ForgeArgs> parseForgeArgs(const std::vector<std::string>& arguments,
                                        const std::function<std::optional<std::string>()>& passwordFromEnvironment) {
    const auto p = splitForgeLine(arguments);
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
