#include "core/startup/designer_line.h"

namespace qv::core {

std::vector<std::string> splitDesignerLine(const std::vector<std::string>& arguments) {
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

std::string quoteDesignerArgument(std::string_view value) {
    if (!value.empty() && value.find(' ') == std::string_view::npos && value.find('"') == std::string_view::npos)
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

}  // namespace qv::core
