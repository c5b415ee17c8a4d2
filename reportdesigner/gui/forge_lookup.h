#pragma once
// The designer's dictionary lookup: a data file from the drop-down, its fields in a grid;
// OK (or a double click, or Enter) takes the current row's field name and size.

#include "developer/logic/dict_view.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace qv::ui::forge {

class ForgeLookup final : public QDialog {
public:
    ForgeLookup(dev::DictView& dict, QWidget* parent = nullptr);

    void showFile(int index);
    QComboBox* fileBox() const { return files_; }
    QTableWidget* fieldGrid() const { return grid_; }
    QPushButton* okButton() const { return ok_; }

    std::string fieldName;  // trailing blanks removed
    int fieldSize = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pressOk();
    dev::DictView& dict_;
    std::vector<dev::DictFileEntry> entries_;
    QComboBox* files_;
    QTableWidget* grid_;
    QPushButton* ok_;
};

}  // namespace qv::ui::forge
