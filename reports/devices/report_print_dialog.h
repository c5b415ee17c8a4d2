#pragma once
// The print dialog shown for an "ASK" print and for printing from the preview: the printer
// (a CUPS queue), copies, collation, the page range, and printing to a file of one of the
// export types instead. The type chosen for the last print to file is kept for the process.

#include "platform/result.h"
#include "reports/devices/page_source.h"
#include "reports/engine/report_output.h"

#include <QDialog>

#include <span>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace qv::reports {

// The type index of the last confirmed print to file (0 until then).
extern int LastPrintToFileIndexGLO;

struct PrintToFileType {
    const char* name;        // as listed in the type box
    FileKind kind;           // None: the printer's own job written to the file (PRN)
    const char* filter;      // "|" pairs of description and patterns
    const char* defaultExt;  // appended to a name chosen without one
};

// The types in the order of the type box.
std::span<const PrintToFileType> printToFileTypes();
// "Text files|*.txt|All files|*.*" as the file dialog's filters.
QStringList fileDialogFilters(const char* filter);

struct PrintDialogSettings {
    bool allowPrintToFile = true;
    FileKind deviceKind = FileKind::None;  // the report's own file kind, preselected
    std::string fileName;                  // the report's own output file
    int copies = 1;
    int pageCount = 0;     // 0: not known before printing
    int currentPage = -1;  // from 0; -1: no page is current
};

enum class PageRange { All, Current, FromTo };

struct PrintChoice {
    bool toFile = false;
    int typeIndex = 0;
    std::string fileName;
    QString printerName;
    int copies = 1;
    bool collate = true;
    PageRange range = PageRange::All;
    int fromPage = 1, toPage = 1;  // from 1, inclusive
};

class ReportPrintDialog final : public QDialog {
public:
    explicit ReportPrintDialog(PrintDialogSettings settings, QWidget* parent = nullptr);
    PrintChoice choice() const;
    QString problem() const;

protected:
    void accept() override;

private:
    void InitializePrintToFileControls();
    void btnPrintToFileClick();
    void updateEnabled();
    QString check() const;

    PrintDialogSettings settings_;
    QComboBox* printer_ = nullptr;
    QSpinBox* copies_ = nullptr;
    QCheckBox* collate_ = nullptr;
    QRadioButton *all_ = nullptr, *current_ = nullptr, *fromTo_ = nullptr;
    QSpinBox *from_ = nullptr, *to_ = nullptr;
    QWidget* printToFile_ = nullptr;
    QCheckBox* chkPrintToFile_ = nullptr;
    QComboBox* cbxPrintToFileTypes_ = nullptr;
    QLineEdit* edtPrintToFileName_ = nullptr;
    QToolButton* spbPrintToFile_ = nullptr;
    QLabel* problem_ = nullptr;
};

// The dialog for a report, then the report where it was sent: the chosen printer or the
// chosen type's file. Zero pages when the dialog was cancelled.
platform::Result<int> printThroughDialog(const PrintDialogSettings& settings, const ReportRun& run, QWidget* parent);
// What a confirmed dialog chose, for a report laid out by `run`.
platform::Result<int> outputChoice(const PrintChoice& choice, const ReportRun& run);
// Pages kept before (the preview), through the dialog.
platform::Result<void> printPagesThroughDialog(const PageSource& pages, int currentPage, QWidget* parent);

}  // namespace qv::reports
