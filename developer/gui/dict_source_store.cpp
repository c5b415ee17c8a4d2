/*
 * Runs the store's chooser window for the source editor, for loading and for saving, and hands
 * back an entry name. An empty string tells the caller that the store is not open or that a save
 * was cancelled or left blank. Each call builds its own dialog on the stack, so nothing of one
 * choice carries over to the next.
 */
#include "developer/gui/dict_source_store.h"

#include "core/shared/file_names.h"
#include "data/dictionary/dict_globals.h"
#include "data/store/store_chooser.h"
#include "developer/logic/dict_view.h"
#include "platform/codepage/codepage.h"
#include "screens/datadialogs/file_mgr_form.h"

#include <QTimer>

namespace qv::ui::dev {
namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : data::rtrim(s.substr(b));
}

}  // namespace

std::string DictSourceStore::chooseLoad(const std::string& type, const std::string& caption) {
    if (!dict_.manager() || !dict_.storeOpen()) return {};
    TFMgrFrm dialog(false, parent_);
    if (hook_) {
        // The timer fires once the dialog's own modal loop runs, so the hook meets a window that
        // is already up.
        auto hook = hook_;
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    return data::GetLoadFromFileName(*dict_.manager(), dialog, type, caption);
}

std::string DictSourceStore::chooseSave(const std::string& proposed, const std::string& type, const std::string& caption) {
    if (!dict_.storeOpen()) return {};
    const std::string t = platform::cp1252ToUpper(type);
    TFMgrFrm dialog(true, parent_);
    dialog.setSaveType(t);
    if (hook_) {
        auto hook = hook_;
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    // The proposal without its directory: store entries have none.
    const auto cut = proposed.find_last_of(":\\/");
    const std::string offered = cut == std::string::npos ? proposed : proposed.substr(cut + 1);
    const auto chosen = dialog.choose(caption.empty() ? std::string("Save To File Manager") : caption,
                                      "Existing " + t + " files:", dict_.saveChoices(t), offered);
    if (!chosen) return {};
    std::string name = trimmed(*chosen);
    // With type "src", the answer "MENU" becomes "MENU.SRC", while an answer with an extension
    // keeps its own.
    if (!name.empty() && core::ExtractFileExtOnly(name).empty()) name += "." + t;
    return name;
}

}  // namespace qv::ui::dev
