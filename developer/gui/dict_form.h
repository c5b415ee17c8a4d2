#pragma once
// TDictForm: the dictionary viewer's three lists (files, the chosen file's fields, its keys).

#include "developer/logic/dict_view.h"

#include <QWidget>

#include <string>
#include <vector>

class QTableWidget;

namespace qv::ui::dev {

class TDictForm final : public QWidget {
public:
    explicit TDictForm(DictView& dict, QWidget* parent = nullptr);

    void RefreshDict();            // refill the file list and show the first file
    void FileGridClick(int row);   // row from 1 (row 0 is the header in the original grid)

    QTableWidget* fileGrid() const { return files_; }
    QTableWidget* fieldGrid() const { return fields_; }
    QTableWidget* keyGrid() const { return keys_; }
    const std::vector<DictFileEntry>& entries() const { return entries_; }

private:
    DictView& dict_;
    QTableWidget* files_;
    QTableWidget* fields_;
    QTableWidget* keys_;
    std::vector<DictFileEntry> entries_;
};

}  // namespace qv::ui::dev
