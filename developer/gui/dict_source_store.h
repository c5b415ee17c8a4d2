#pragma once
// The file-manager store as the developer's source editor uses it, with the store's chooser
// TFMgrFrm (the run time's window).

#include "developer/compile/compile_store.h"
#include "developer/editor/source_store.h"

#include <functional>
#include <string>

class QWidget;

namespace qv::ui {
class TFMgrFrm;
}

namespace qv::ui::dev {

class DictView;

// The store of the developer's dictionary; in use while `inUse` says so. The compile screen
// compiles from it and puts run files into it as well.
class DictSourceStore final : public SourceStore, public CompileStore {
public:
    DictSourceStore(DictView& dict, std::function<bool()> inUse, QWidget* dialogParent)
        : dict_(dict), inUse_(std::move(inUse)), parent_(dialogParent) {}

    bool inUse() const override { return inUse_ && inUse_(); }
    bool exists(const std::string& name) override;
    std::optional<std::string> load(const std::string& name) override;
    bool save(const std::string& name, const std::string& type, std::string_view bytes) override;
    bool remove(const std::string& name) override;
    std::string chooseLoad(const std::string& type, const std::string& caption) override;
    std::string chooseSave(const std::string& proposed, const std::string& type, const std::string& caption) override;
    std::vector<std::string> entriesOfType(const std::string& type) override;

    // For tests: called with each chooser once it is up (it runs modally).
    void setChooserHook(std::function<void(TFMgrFrm&)> hook) { hook_ = std::move(hook); }

private:
    DictView& dict_;
    std::function<bool()> inUse_;
    QWidget* parent_;
    std::function<void(TFMgrFrm&)> hook_;
};

}  // namespace qv::ui::dev
