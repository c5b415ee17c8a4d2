#include "data/store/store_chooser.h"

#include "data/dictionary/dict_globals.h"
#include "core/errors/error_report.h"
#include "data/store/file_mgr_store.h"
#include "data/xbase/table_library.h"

#include <algorithm>

namespace qv::data {

namespace {

std::string trim(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && text[b] == ' ') ++b;
    return rtrim(text.substr(b));
}

bool listsWithExtension(std::string_view type) { return type == "SRC" || type == "ENC" || type == "RUN"; }

// Compares exactly, so type must already be in upper case.
bool extensionMatches(std::string_view type, const std::string& ext) {
    if (ext.empty()) return false;
    if (type == "SRC") return ext == "SRC" || ext == "LIB";
    // A list, not a substring test: "IB" or "C,L" are no enciphering inputs.
    if (type == "ENC") return ext == "SRC" || ext == "LIB" || ext == "DFM" || ext == "RTM";
    if (type == "RUN") return ext == "RUN" || ext == "RWN";
    return ext == type;
}

class MissingFMgrDialog final : public FMgrDialog {
public:
    std::optional<std::string> run(const std::string&, const std::string&, const std::vector<std::string>&) override {
        core::DoWarnErrDirect("The file-manager chooser is not available in this program.");
        return std::nullopt;
    }
};

FMgrDialog* gDialog = nullptr;

}  // namespace

FMgrDialog& fileMgrDialog() {
    static MissingFMgrDialog missing;
    return gDialog ? *gDialog : missing;
}

void setFileMgrDialog(FMgrDialog* dialog) { gDialog = dialog; }

// Walking the table moves its current row, so a caller that needs a certain row must look it up
// again afterwards.
std::vector<std::string> ListStoreFiles(TCBMgr& cb, std::string_view fileType) {
    std::vector<std::string> items;
    TCBInternal& h = cb.FileMgrHandle;
    const std::string type = upper(fileType);
    for (int rc = cb.FindCBRecRT(h, 'F', 0); rc == 0; rc = cb.FindCBRecRT(h, 'N', 0)) {
        if (xbase::d4deleted(h.FCBFile)) continue;
        const std::string name = rtrim(TCBMgr::colStr(h, cb.FileMgrRecord.FileName));
        const std::string ext = rtrim(TCBMgr::colStr(h, cb.FileMgrRecord.FileExt));
        if (!extensionMatches(type, ext)) continue;
        // A MENU row with extension SRC is listed as MENU.SRC for type SRC, but a DFM row for type
        // DFM only as MENU.
        items.push_back(listsWithExtension(type) ? name + "." + ext : name);
    }
    std::sort(items.begin(), items.end());
    return items;
}

ChooserVerdict CheckChooserOk(bool saveMode, std::string_view editText, const std::vector<std::string>& items) {
    ChooserVerdict v;
    // The text is trimmed and upper-cased before the exact search, so " menu.src " matches
    // MENU.SRC.
    const std::string name = upper(trim(editText));
    if (name.empty()) {
        v.message = saveMode ? "You must enter a file name here before the record will be saved."
                             : "You must enter a file name here before the record will be loaded.";
        return v;
    }
    const bool listed = std::find(items.begin(), items.end(), name) != items.end();
    if (saveMode) {
        // A listed name leaves close false, as the overwrite question has to be answered first.
        v.askOverwrite = listed;
        v.close = !listed;
        return v;
    }
    if (!listed) {
        v.message = "You must enter the name of a record that exists in the File Manager.";
        return v;
    }
    v.close = true;
    return v;
}

std::string ChooserResult(std::string_view fileType, std::string_view editText) {
    const std::string type = upper(fileType);
    std::string result = trim(editText);
    if (!listsWithExtension(type)) result += "." + type;
    // Reached without a dot only by types listed with their extension: for RUN, menu becomes
    // menu.RUN, while menu.rwn stays.
    if (result.find('.') == std::string::npos) result += "." + type;
    return result;
}

std::string GetLoadFromFileName(TCBMgr& cb, FMgrDialog& dialog, std::string_view fileType, std::string_view caption) {
    const std::string type = upper(fileType);
    const std::string title = caption.empty() ? std::string("Load From File Manager") : std::string(caption);
    const auto items = ListStoreFiles(cb, type);
    auto chosen = dialog.run(title, "Existing " + type + " files:", items);
    if (!chosen) return {};
    std::string result = ChooserResult(type, *chosen);
    // The listing left the table elsewhere, so the chosen row is looked up for the load that
    // follows.
    if (!result.empty()) FindMgrFile(cb, result);
    return result;
}

}  // namespace qv::data
