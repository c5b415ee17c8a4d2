#pragma once
// TFMgrFrm: the file-manager store's chooser (a list of entries and an upper-case name box),
// and the store as the developer's source editor uses it.

#include "data/store/store_chooser.h"
#include "developer/editor/source_store.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv::ui::dev {

class DictView;

class TFMgrFrm final : public QDialog, public data::FMgrDialog {
public:
    explicit TFMgrFrm(bool saveMode, QWidget* parent = nullptr);

    // Load mode: the name box's text on OK, nullopt on Cancel.
    std::optional<std::string> run(const std::string& caption, const std::string& label,
                                   const std::vector<std::string>& items) override;
    // Save mode, the name box starting with `proposed`; a name typed without an extension
    // gets `type`'s.
    std::optional<std::string> runSave(const std::string& caption, const std::string& label,
                                       const std::vector<std::string>& items, const std::string& proposed,
                                       const std::string& type);

    void pressOk();
    bool saveMode() const { return save_; }
    QLabel* label() const { return label_; }
    QListWidget* list() const { return list_; }
    QLineEdit* nameBox() const { return name_; }
    QPushButton* okButton() const { return ok_; }

private:
    std::optional<std::string> show(const std::string& caption, const std::string& label,
                                    const std::vector<std::string>& items, const std::string& start);

    bool save_;
    std::string type_;
    std::vector<std::string> items_;
    QLabel* label_;
    QListWidget* list_;
    QLineEdit* name_;
    QPushButton* ok_;
};

// The store of the developer's dictionary; in use while `inUse` says so.
class DictSourceStore final : public SourceStore {
public:
    DictSourceStore(DictView& dict, std::function<bool()> inUse, QWidget* dialogParent)
        : dict_(dict), inUse_(std::move(inUse)), parent_(dialogParent) {}

    bool inUse() const override { return inUse_ && inUse_(); }
    bool exists(const std::string& name) override;
    std::optional<std::string> load(const std::string& name) override;
    bool save(const std::string& name, const std::string& type, std::string_view bytes) override;
    std::string chooseLoad(const std::string& type, const std::string& caption) override;
    std::string chooseSave(const std::string& proposed, const std::string& type, const std::string& caption) override;

    // For tests: called with each chooser once it is up (it runs modally).
    void setChooserHook(std::function<void(TFMgrFrm&)> hook) { hook_ = std::move(hook); }

private:
    DictView& dict_;
    std::function<bool()> inUse_;
    QWidget* parent_;
    std::function<void(TFMgrFrm&)> hook_;
};

}  // namespace qv::ui::dev
