/*
 * Fixed names and messages that start-up searches for, compares with or shows to the user.
 */
#pragma once
// The run time's own texts of start-up, exactly as the users know them.

#include <string_view>

namespace qv::core::startup_text {

inline constexpr std::string_view kSettingsFileName = "QELPRO7.INI";
inline constexpr std::string_view kSettingsFileLower = "qelpro7.ini";
inline constexpr std::string_view kNoSettingsFile =
    "The file QELPRO7.INI could not be found.  This program will not exit.";
// For a child that cannot join the shared block; the next text serves a first process.
inline constexpr std::string_view kNoChildStorage =
    "Unable to open the central storage needed to run this program - 101";
inline constexpr std::string_view kNoFirstStorage =
    "Unable to open the central program memory storage needed to run this program - 101";
// Ends in a space because the failure's detail is appended directly.
inline constexpr std::string_view kNoDictionary = "Data dictionary file could not be opened: ";
inline constexpr std::string_view kFatalCaption = "Fatal Error";
// Prefix and suffix enclose the server's name: "The server: MAIN did not connect."
inline constexpr std::string_view kServerPrefix = "The server: ";
inline constexpr std::string_view kServerSuffix = " did not connect.";
inline constexpr std::string_view kMainCaption = "qv6rtmain";
inline constexpr std::string_view kApplicationTitle = "Velmor QEL Vantage 7i";

inline constexpr std::string_view kDevLocKey = "Software\\Velmor\\QEL Pro 7\\DevLoc";
inline constexpr std::string_view kDevLocValue = "Path";
inline constexpr std::string_view kDbaProgram = "QV5WDBA.EXE";
// Upper case and without extension, because stemUpper reduces the executable's name to that form
// before comparing.
inline constexpr std::string_view kHznExecutable = "QEL6HZN";
inline constexpr std::string_view kUserConfigPrefix = "QV";

}  // namespace qv::core::startup_text
