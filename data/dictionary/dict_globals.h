#pragma once
// Process-wide state of the dictionary layer and the one way data-file names become host
// paths. Names arrive in Windows form (or as absolute Linux paths, which stay absolute).

#include "platform/paths/path_resolver.h"
#include "platform/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::data {

extern std::string DataDictPath;  // dictionary directory, ending with a backslash (or '/')
extern bool UseFileMgr;           // setting [FileManager] UseFileMgr
extern bool DictFilesOpen;        // the dictionary is open
extern int Stat;                  // status of the last dictionary seek or skip

// Longest dictionary path (trailing blanks removed) that the table names are built from.
inline constexpr std::size_t kMaxDictPathLength = 128;

// The resolver every data-file open goes through; set at start-up (tests set their own).
const platform::PathResolver& dataPathResolver();
void setDataPathResolver(platform::PathResolver resolver);

// The host path of a data-file name.
platform::Result<std::filesystem::path> resolveDataPath(std::string_view name);

// Text helpers shared by the dictionary code.
std::string rtrim(std::string_view text);
std::string upper(std::string_view text);
std::string padRight(std::string_view text, std::size_t width);  // cut or blank-padded

}  // namespace qv::data
