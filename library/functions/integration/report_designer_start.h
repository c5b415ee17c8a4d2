#pragma once
// EXEC_RB (274) starts the report designer on a template: the designer's nine parameters
// from the run time's directories, the template (or "~~"), "~~" for the user and "[~~]" for
// the password, and the process identifier. The designer is looked for in the dictionary
// directory, then beside the run time. True when it was started.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

std::vector<std::string> designerArguments(const std::string& dictDir, const std::string& iniDir, const std::string& dataDir,
                                           const std::string& templateName, const std::string& processId);
// The designer's program in a directory ("RPTFORGE.EXE" in any case, or "rptforge").
std::optional<std::filesystem::path> designerProgramIn(const std::filesystem::path& directory);

void registerReportDesignerStart(core::Dispatch& tables);

}  // namespace qv::lang
