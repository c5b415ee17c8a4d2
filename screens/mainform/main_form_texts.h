/*
 * Holds the fixed wording of the main form's menus, dialogs and warnings as compile-time string
 * views, so the form's code contains no literal text of its own for them. Some entries are more
 * than display text: one is a key in the settings file and one follows the file dialog's filter
 * format.
 */
#pragma once
// The main form's own texts, exactly as the users know them.

#include <string_view>

namespace qv::ui::main_form_text {

// In the menu texts an ampersand marks the next letter as the keyboard shortcut, so the letters
// should differ within one menu.
inline constexpr std::string_view kRunProgram = "&Run Program";
inline constexpr std::string_view kRunPrgsActive = "Run Prgs Active";
inline constexpr std::string_view kReopen = "Reopen";
inline constexpr std::string_view kClearMru = "&Clear MRU List";
inline constexpr std::string_view kRemoveObsolete = "&Remove Obsolete";
inline constexpr std::string_view kFileMgrInUse = "File Mgr In Use";
inline constexpr std::string_view kExit = "E&xit";
inline constexpr std::string_view kFile = "&File";
inline constexpr std::string_view kView = "View";
inline constexpr std::string_view kSmall = "A - 640 x 480 small";
inline constexpr std::string_view kMedium = "B - 1024 x 768 medium";
inline constexpr std::string_view kLarge = "C - 1280 x 1024 large";
inline constexpr std::string_view kHelp = "&Help";
inline constexpr std::string_view kAbout = "&About";
inline constexpr std::string_view kHint =
    "A default \"run\" program has not been specified in your INI file.  If you do not normally see this "
    "menu, please call for support.";

inline constexpr std::string_view kFindProgram = "Find QEL Program";
// Label and pattern alternate, separated by bars, so this gives two choices with RWN files first.
inline constexpr std::string_view kRunFilter = "QEL 7i Run Programs (RWN)|*.RWN|QEL 5.1 Run Programs (RUN)|*.RUN";
inline constexpr std::string_view kFileMgrTitle = "Load RUN/RWN program from File Manager";
// The name goes between the two parts, which carry the spaces: "The file MENU.RUN does not exist."
inline constexpr std::string_view kNoFilePrefix = "The file ";
inline constexpr std::string_view kNoFileSuffix = " does not exist.";

inline constexpr std::string_view kLegacyQuestion = "You are running one or more legacy programs, continue closing?";
inline constexpr std::string_view kLegacyCaption = "Legacy warning";

inline constexpr std::string_view kIniUpdateFailed = "Unable to update INI file.";
inline constexpr std::string_view kMainCaption = "qv6rtmain";
inline constexpr std::string_view kRestartForSize =
    "If you have changed the view size for the application box you will have to exit the program and "
    "restart before it takes effect.";

// This is the settings file section that holds the recent files; with a different text, lists
// already saved would no longer be found.
inline constexpr std::string_view kRunFileHistory = "Run File History";
inline constexpr std::string_view kRelease = "Release 0.1.0";

}  // namespace qv::ui::main_form_text
