#pragma once
// File-name pieces and directory helpers. Names from programs are in Windows form
// ("C:\DATA\CUST.DAT"); the routines that touch the disk take host paths.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv::core {

// "C:\DATA\PAYROLL.RUN" -> "PAYROLL": after the last ':' or '\' up to the first '.'.
std::string ExtractFileNameOnly(std::string_view fileName);
// "C:\DATA\PAYROLL.RUN" -> "RUN": after the last '.' when no ':' or '\' follows it.
std::string ExtractFileExtOnly(std::string_view fileName);
// Appends '\' to a non-empty path that lacks one, unless that would take it to maximum.
void MakePath(std::string& path, std::size_t maximum);
// Empty stays empty; otherwise the path with a trailing '\'.
std::string slash(std::string_view path);

// The process's current directory as a host path with a trailing '/'.
std::string getcurrentdir();

// Picks one of bound values 0..bound-1.
using RandomSource = std::function<std::uint32_t(std::uint32_t bound)>;
// Whether a file of that name exists.
using FileExists = std::function<bool(const std::string& name)>;

// path (trailing blanks removed) + s + "." + extension, where s is one random character
// (a digit or a capital A..Y) that grows by one further random character for as long as
// the name is taken. Empty when no free name is found before s reaches
// kUniqueFilenameMaxStem characters.
inline constexpr std::size_t kUniqueFilenameMaxStem = 64;
std::string UniqueFilename(std::string_view path, std::string_view extension,
                           const RandomSource& random = {}, const FileExists& exists = {});

// The file's modification date and time as a day count from 1899-12-30 with the time of
// day as fraction (local time, whole seconds); 2147483647.0 when it does not exist.
inline constexpr double kNoFileDate = 2147483647.0;
double getfiledate(const std::string& hostPath);

}  // namespace qv::core
