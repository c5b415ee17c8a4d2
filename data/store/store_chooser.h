#pragma once
// The listing and answer logic of the file-manager chooser TFMgrFrm, without the dialog:
// the GUI layer shows the list and edit, this decides what is listed, what an OK means and
// which message keeps the dialog open.

#include "data/dictionary/cb_mgr.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::data {

// The sorted list items for a file type ("SRC", "ENC", "RUN" list name.ext; other types
// list the names alone of that extension).
std::vector<std::string> ListStoreFiles(TCBMgr& cb, std::string_view fileType);

// What OK with the edit's text does.
struct ChooserVerdict {
    bool close = false;        // the dialog closes with OK
    bool askOverwrite = false; // save mode: ask the overwrite question; OK closes, Cancel stays
    std::string message;       // shown, and the dialog stays open
};
ChooserVerdict CheckChooserOk(bool saveMode, std::string_view editText, const std::vector<std::string>& items);

// The file name a load chooser answers for the edit's text.
std::string ChooserResult(std::string_view fileType, std::string_view editText);

inline constexpr std::string_view kOverwriteQuestion =
    "The file you have entered already exists.  Are you sure you want to overwrite the existing record?";

// The dialog as the load chooser needs it; the GUI layer implements it.
class FMgrDialog {
public:
    virtual ~FMgrDialog() = default;
    // Shows the list; the edit's text on OK, nullopt on Cancel.
    virtual std::optional<std::string> run(const std::string& caption, const std::string& label,
                                           const std::vector<std::string>& items) = 0;
};

// The load chooser: chosen name with extension (the store then positioned on it), or empty.
std::string GetLoadFromFileName(TCBMgr& cb, FMgrDialog& dialog, std::string_view fileType, std::string_view caption);

// The process's chooser: the one the GUI installed (not owned), else one that says it is
// missing and answers as cancelled.
FMgrDialog& fileMgrDialog();
void setFileMgrDialog(FMgrDialog* dialog);

}  // namespace qv::data
