#pragma once
// The file-manager store as the developer's source editor uses it: the entries of
// DictCompileStore with the store's chooser TFMgrFrm (the run time's window).

#include "developer/editor/source_store.h"
#include "developer/logic/dict_compile_store.h"

#include <functional>
#include <string>

class QWidget;

namespace qv::ui {
class TFMgrFrm;
}

namespace qv::ui::dev {

// The store of the developer's dictionary; in use while `inUse` says so. The compile screen
// compiles from it and puts run files into it as well.
class DictSourceStore final : public SourceStore, public DictCompileStore {
public:
    DictSourceStore(DictView& dict, std::function<bool()> inUse, QWidget* dialogParent)
        : DictCompileStore(dict), inUse_(std::move(inUse)), parent_(dialogParent) {}

    bool inUse() const override { return inUse_ && inUse_(); }
    bool exists(const std::string& name) override { return DictCompileStore::exists(name); }
    std::optional<std::string> load(const std::string& name) override { return DictCompileStore::load(name); }
    bool save(const std::string& name, const std::string& type, std::string_view bytes) override {
        return DictCompileStore::save(name, type, bytes);
    }
    std::string chooseLoad(const std::string& type, const std::string& caption) override;
    std::string chooseSave(const std::string& proposed, const std::string& type, const std::string& caption) override;

    // For tests: called with each chooser once it is up (it runs modally).
    void setChooserHook(std::function<void(TFMgrFrm&)> hook) { hook_ = std::move(hook); }

private:
    std::function<bool()> inUse_;
    QWidget* parent_;
    std::function<void(TFMgrFrm&)> hook_;
};

}  // namespace qv::ui::dev
