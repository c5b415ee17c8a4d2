#pragma once
// The export dialog of both grid tools: a format, a file name, and the export itself.

#include "gridtools/workbook/grid_export.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv::ui::grid {

class ExportDialog final : public QDialog {
public:
    ExportDialog(ExportTable table, const QString& proposedFile, QWidget* parent = nullptr);

    void setFormat(ExportFormat format);
    ExportFormat format() const;
    QString fileName() const;
    void setFileName(const QString& name);
    QComboBox* formatBox() const { return format_; }
    QPushButton* okButton() const { return ok_; }

    // Writes the file; false (the error shown) when it could not be written.
    bool exportNow();

private:
    void browse();
    void formatChanged();

    ExportTable table_;
    QComboBox* format_;
    QLineEdit* file_;
    QPushButton* ok_;
};

}  // namespace qv::ui::grid
