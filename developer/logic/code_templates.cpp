/*
 * Template collections travel through here between their text form and CodeTemplate values.
 * loadTemplates finds a file and hands its bytes to parseTemplates, or falls back to the static
 * built-in table; saveTemplates writes what templatesText produces, in the line format that
 * parseTemplates reads. expandTemplate works on one template at a time and needs no file. The two
 * text functions share the prefixes "@", "=" and ">", so a change to one has to be made in the
 * other.
 */
#include "developer/logic/code_templates.h"

#include "launcher/devloc/dev_location.h"
#include "platform/files/whole_file.h"
#include "platform/settings/ini_file.h"

namespace qv::ui::dev {

const std::vector<CodeTemplate>& builtInTemplates() {
    static const std::vector<CodeTemplate> t = {
        {"Force program with no screen to compile as a .RWN", "#FORCERWN", {"#FORCERWN ", "|"}},
        {"Encrypts the current source code when compiled", "#FORMSENCRYPTED", {"#FORMSENCRYPTED |<Encryption Phrase>"}},
        {"Adds a report to the source code", "#WINREPORT", {"#WINREPORT |<Report Name>"}},
        {"Adds a screen to the source code", "#WINFORM", {"#WINFORM |<Screen Name>"}},
        {"Opens a file for record opening/saving", "OPENV", {"OPENV |<Filename.Extension>"}},
        {"Closes a previously opened file", "CLOSE", {"CLOSE |<Filename.Extension>"}},
    };
    return t;
}

std::string templatesText(const std::vector<CodeTemplate>& templates) {
    std::string out;
    for (const auto& t : templates) {
        out += "@" + t.name + "\n=" + t.description + "\n";
        for (const auto& line : t.code) out += ">" + line + "\n";
    }
    return out;
}

std::vector<CodeTemplate> parseTemplates(std::string_view text) {
    std::vector<CodeTemplate> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        // A last line without a newline ends at the text's size; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        // A blank code line is stored as a bare ">", so it is not empty here and survives a save
        // and reload.
        if (line.empty()) continue;
        const char kind = line[0];
        const std::string rest(line.substr(1));
        if (kind == '@') out.push_back({rest, "", {}});
        else if (out.empty()) continue;   // text before the first template is not one
        else if (kind == '=') out.back().description = rest;
        else if (kind == '>') out.back().code.push_back(rest);
    }
    return out;
}

std::vector<CodeTemplate> loadTemplates(const std::string& settingsDir, const std::string& exeDir) {
    for (const auto& dir : {settingsDir, exeDir}) {
        if (dir.empty()) continue;
        // A file that is absent or cannot be read passes the search on to the next directory, but
        // one that was read is final, even if it yields no templates.
        if (const auto file = devloc::findNoCase(dir, kTemplateFile))
            if (const auto bytes = platform::readWholeFile(*file)) return parseTemplates(*bytes);
    }
    return builtInTemplates();
}

platform::Result<void> saveTemplates(const std::filesystem::path& file, const std::vector<CodeTemplate>& templates) {
    return platform::writeFileAtomically(file, templatesText(templates));
}

// For the lines "#FORCERWN " and "|" the joined text is "#FORCERWN \n|"; the bar at 11 is erased
// and 11 is returned as the caret. Later bars stay in the text.
std::pair<std::string, std::size_t> expandTemplate(const CodeTemplate& t, std::string_view lineEnd) {
    std::string text;
    for (std::size_t i = 0; i < t.code.size(); ++i) {
        if (i) text += lineEnd;
        text += t.code[i];
    }
    const auto bar = text.find('|');
    if (bar == std::string::npos) return {text, text.size()};
    text.erase(bar, 1);
    return {text, bar};
}

}  // namespace qv::ui::dev
