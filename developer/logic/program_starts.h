#pragma once
// Every program the developer starts, as an argument vector and environment: the run time
// (with the enciphered parameter string in its environment), the utility run files through
// it, the report designer, the grid tools, the setup program, the reindex tools and help.
// Nothing goes through a shell, and no password appears in an argument.

#include "platform/host.h"
#include "platform/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::dev {

// What the developer holds when it starts a program. Directories carry trailing separators.
struct StartContext {
    std::string ExePath;
    std::string DfltPath;
    std::string IniPath;
    std::string DataDictPath;
    std::string workingDir;
    std::string sServer, sUser, sPassword;
    bool FileMgrInUse = false;
};

// The environment variable that carries the server password to the report designer.
inline constexpr std::string_view kReportPasswordVariable = "QV7RF_PASSWORD";

// `TForm1.StartRuntime`: field 5 the program, field 11 from FileMgrInUse. A value with a
// comma (it would shift the child's fields) is refused with its reason.
platform::Result<platform::ProcessRequest> runtimeStart(const StartContext& c, const std::string& program);
// `RunUtilityProgram`: field 5 ExePath + the file, field 11 empty.
platform::Result<platform::ProcessRequest> utilityStart(const StartContext& c, const std::string& runFile);

struct UtilityEntry {
    const char* menuItem;
    const char* runFile;
};
const std::vector<UtilityEntry>& utilityPrograms();

// The report designer's nine parameters; position 8 is "[@env]" and the password travels in
// kReportPasswordVariable.
platform::ProcessRequest reportDesignerStart(const StartContext& c);

enum class ToolProgram { Setup, ReindexBtrieve, ReindexCodeBase, XlsIntake, GridPour };
platform::ProcessRequest toolStart(const StartContext& c, ToolProgram tool);

// The word of a help lookup: a leading "#" removed, then what stands before the first blank,
// or before the first "(" when there is no blank.
std::string helpWord(std::string_view text);

}  // namespace qv::ui::dev
