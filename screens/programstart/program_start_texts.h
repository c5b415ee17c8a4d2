#pragma once
// The texts of starting programs, as the run time shows them.

#include <string_view>

namespace qv::ui::start_text {

inline constexpr std::string_view kRunFilePrefix = "The RUN file name ";
inline constexpr std::string_view kRunFileSuffix = " does not exist and cannot be run.";
inline constexpr std::string_view kRunFileCaption = "Run program not found.";
inline constexpr std::string_view kRwnPrefix = "The program ";
inline constexpr std::string_view kRwnSuffix = " was not found and cannot be run.";
inline constexpr std::string_view kRwnCaption = "RWN program not found";
inline constexpr std::string_view kStorePrefix = "The program: ";
inline constexpr std::string_view kStoreSuffix = " does not exist in WQELFMGR and cannot be run.";
inline constexpr std::string_view kStoreCaption = "Program not found";
// Without a display there are no forms: a program that names a main form is refused rather
// than half run.
inline constexpr std::string_view kNeedsFormPrefix = "The program ";
inline constexpr std::string_view kNeedsFormSuffix = " has a main form, and forms cannot be shown without a display.";
inline constexpr std::string_view kModalFormsActive = "There are active modal forms which need to first be needed to be exited.";
inline constexpr std::string_view kStartLabel = "START";
// What escaped a program's run: it ends the program, and says why.
inline constexpr std::string_view kEscapedPrefix = "An error occurred while running the program ";
inline constexpr std::string_view kEscapedUnknown = "an unknown error";
inline constexpr std::string_view kNotInListToRestore = "Cannot find program in list during restore procedure.";
inline constexpr std::string_view kNotInListToRemove = "Cannot find program in list during remove procedure.";

}  // namespace qv::ui::start_text
