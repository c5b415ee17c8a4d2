#pragma once
// Code templates: named snippets the editor pages insert, "|" marking where the caret goes.
// The user's collection is TEMPLATE.DB in the installation's settings directory (the program
// directory is not writable); without it the copy shipped beside the executable is read, and
// without that the six built-in templates serve.

#include "platform/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qv::ui::dev {

struct CodeTemplate {
    std::string name;
    std::string description;
    std::vector<std::string> code;
};

inline constexpr const char* kTemplateFile = "TEMPLATE.DB";

const std::vector<CodeTemplate>& builtInTemplates();

// The text form of TEMPLATE.DB: per template "@name", "=description", then ">line" per code line.
std::string templatesText(const std::vector<CodeTemplate>& templates);
std::vector<CodeTemplate> parseTemplates(std::string_view text);

// The templates a new page gets: the settings directory's file, else the executable's, else the built-ins.
std::vector<CodeTemplate> loadTemplates(const std::string& settingsDir, const std::string& exeDir);
platform::Result<void> saveTemplates(const std::filesystem::path& file, const std::vector<CodeTemplate>& templates);

// The text to insert for a template and where the caret goes (bytes from the start of the
// inserted text): the first "|" is removed and marks the spot; without one, the end.
std::pair<std::string, std::size_t> expandTemplate(const CodeTemplate& t, std::string_view lineEnd = "\n");

}  // namespace qv::ui::dev
