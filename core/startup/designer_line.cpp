/*
 * Joins the arguments with blanks and splits the line again, so that blanks and quotes, not the
 * argv boundaries, decide where a parameter ends.
 */
#include "core/startup/designer_line.h"

#include "platform/process/command_line.h"

namespace qv::core {

std::vector<std::string> splitDesignerLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i) line += ' ';
        line += arguments[i];
    }
    return platform::splitCommandLine(line);
}

std::string quoteDesignerArgument(std::string_view value) {
    // An empty value needs the quotes too: bare, it would vanish between two blanks.
    if (!value.empty() && value.find(' ') == std::string_view::npos && value.find('"') == std::string_view::npos)
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

}  // namespace qv::core
