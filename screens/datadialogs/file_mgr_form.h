#pragma once
// TFMgrFrm, the file-manager chooser: a list of stored files and a name edit. The rules of what
// is listed and what an OK means are the store's (data/store/store_chooser.h); this is the window,
// shared by the run time and the developer.

#include "data/store/store_chooser.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv::ui {

class TFMgrFrm final : public QDialog, public data::FMgrDialog {
public:
    // getSaveName: the dialog asks for a name to save under (else for a stored file to load).
    explicit TFMgrFrm(bool getSaveName, QWidget* parent = nullptr);

    // Items and edit text are CP1252 bytes.
    void setItems(const std::vector<std::string>& items);
    void setFileName(const std::string& name);
    std::string fileName() const;
    // Save mode: a name typed without an extension is the entry of this type when one is listed.
    void setSaveType(const std::string& type) { saveType_ = type; }

    // Shows the dialog modally with the caption, the list's title, the items and the edit
    // starting at `start`: the edit's text on OK, nullopt on Cancel.
    std::optional<std::string> choose(const std::string& caption, const std::string& label,
                                      const std::vector<std::string>& items, const std::string& start = {});
    // As the load chooser: the edit starts empty.
    std::optional<std::string> run(const std::string& caption, const std::string& label,
                                   const std::vector<std::string>& items) override {
        return choose(caption, label, items);
    }

    const bool GetSaveName;
    QLabel* Label1;
    QListWidget* ListBox1;
    QLabel* Label2;
    QLineEdit* edFileName;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void okClicked();
    std::vector<std::string> items_;
    std::string saveType_;
};

// The load chooser as the store's callers need it. A run without anyone at a display answers
// as cancelled, unless a form-event script (QV7_FORM_EVENTS) plays the run.
class QtFMgrDialog final : public data::FMgrDialog {
public:
    std::optional<std::string> run(const std::string& caption, const std::string& label,
                                   const std::vector<std::string>& items) override;
};

}  // namespace qv::ui
