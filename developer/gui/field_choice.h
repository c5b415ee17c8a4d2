#pragma once
// The field choice of the screen options: Tfilelookupform picks a data file and some or all
// of its fields through TDualListDialog; TFieldNamePropertyEdit fills a control's FieldName
// from the dictionary lookup.

#include "developer/logic/dict_view.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;

namespace qv::ui::dev {

// Two lists: what can be chosen and what is chosen, in the order chosen.
class TDualListDialog final : public QDialog {
public:
    explicit TDualListDialog(QWidget* parent = nullptr);
    void setAvailable(const std::vector<std::string>& items);
    void choose(int availableRow);   // moves one entry across
    void chooseAll();
    void unchoose(int chosenRow);
    std::vector<std::string> chosen() const;
    QListWidget* availableList() const { return available_; }
    QListWidget* chosenList() const { return chosen_; }
    QPushButton* okButton() const { return ok_; }

private:
    QListWidget* available_;
    QListWidget* chosen_;
    QPushButton* ok_;
};

class Tfilelookupform final : public QDialog {
public:
    // `files`: the lookup dialog's file names; the first is selected.
    Tfilelookupform(DictView& dict, const std::vector<DictFileEntry>& files, QWidget* parent = nullptr);

    void pressAllFields();
    void pressChooseFields();
    std::vector<std::string> chosenFields() const { return dual_->chosen(); }
    QComboBox* fileBox() const { return files_; }
    TDualListDialog* dualList() const { return dual_; }
    // For tests: called with the selection dialog once it is up (it runs modally).
    void setDualListHook(std::function<void(TDualListDialog&)> hook) { hook_ = std::move(hook); }

private:
    bool fillAvailable();

    DictView& dict_;
    std::vector<DictFileEntry> entries_;
    QComboBox* files_;
    TDualListDialog* dual_;
    std::function<void(TDualListDialog&)> hook_;
};

// The ellipsis of a FieldName property: the lookup dialog, and on OK the field name in the
// first column of its selected row.
class TFieldNamePropertyEdit {
public:
    using DialogHook = std::function<void(class TDict2&)>;
    explicit TFieldNamePropertyEdit(DictView& dict) : dict_(dict) {}
    std::optional<std::string> Edit(QWidget* parent, const std::vector<std::string>& programs = {});
    void setDialogHook(DialogHook hook) { hook_ = std::move(hook); }

private:
    DictView& dict_;
    DialogHook hook_;
};

}  // namespace qv::ui::dev
