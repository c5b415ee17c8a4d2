#pragma once
// TDict2: the dictionary lookup dialog. The user picks a data file and one of its fields;
// OK leaves the field name in `LookupFieldName`.

#include "developer/logic/dict_view.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace qv::ui::dev {

class TDict2 final : public QDialog {
public:
    // `programs`: the captions of the source editor's pages (none: the box is disabled);
    // `pageLines` gives the text of page i. `fileIndex` is the file chosen the last time.
    TDict2(DictView& dict, const std::vector<std::string>& programs, QWidget* parent = nullptr,
           std::function<std::vector<std::string>(int)> pageLines = {}, int fileIndex = 0);

    void showFile(int index);
    // Lists the fields the DEFINE lines of page `index` declare.
    void showDefinedFields(int index);
    void pressOk();
    // Where "compilerconstants.txt" is looked for when a program's fields are listed.
    void setExePath(std::string dir) { exePath_ = std::move(dir); }
    QComboBox* fileBox() const { return files_; }
    QComboBox* definedFieldsBox() const { return defined_; }
    QTableWidget* fieldList() const { return fields_; }
    QPushButton* okButton() const { return ok_; }
    std::string LookupFieldName;

private:
    DictView& dict_;
    std::function<std::vector<std::string>(int)> pageLines_;
    std::vector<DictFileEntry> entries_;
    std::string exePath_;
    QComboBox* files_;
    QComboBox* defined_;
    QTableWidget* fields_;
    QPushButton* ok_;
};

}  // namespace qv::ui::dev
