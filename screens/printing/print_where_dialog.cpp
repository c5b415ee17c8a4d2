/*
 * Lets the user pick where output goes and sets that destination up before the dialog closes.
 * Outside report mode the top row either opens the list file at once or disables itself and
 * unfolds one of two boxes, which share the same area below it. The dialog is accepted after the
 * chosen destination has been opened or set; a failed open leaves it on screen for another try. In
 * report mode a click just records a letter in ChoosePrintResult and closes, and the caller acts
 * on it.
 */
#include "screens/printing/print_where_dialog.h"

#include "core/errors/error_report.h"
#include "library/output/output_destination.h"
#include "library/output/print_engine.h"
#include "core/program/prg_data.h"
#include "data/dictionary/dict_globals.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"
#include "screens/printing/qt_printer.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace qv::ui {

namespace {
// Program strings are in code page 1252 and reach Qt by way of UTF-8; DiskOkClick makes the
// opposite trip with the typed file name.
QString latin(std::string_view s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
}  // namespace

TPrintWhr::TPrintWhr(core::TPrgData& prg, bool reportMode, QWidget* parent)
    : QDialog(parent), prg_(prg), reportMode_(reportMode) {
    setWindowTitle(QStringLiteral("Print Where?"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedWidth(330);
    Label1 = new QLabel(QStringLiteral("Where do you want to print? "), this);
    Label1->setGeometry(8, 8, 300, 16);
    auto button = [this](const char* caption, int left, int top, QWidget* parentWidget) {
        auto* b = new QPushButton(QString::fromLatin1(caption), parentWidget);
        b->setGeometry(left, top, 75, 25);
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press
        // one of the main row. Only the Ok of an opened box is made the default, when that box is
        // shown.
        b->setAutoDefault(false);
        return b;
    };
    MainList = button("&List", 8, 32, this);
    MainPrinter = button("&Printer", 88, 32, this);
    MainDisk = button("&Disk", 168, 32, this);
    MainCancel = button("&Cancel", 248, 32, this);

    PrinterBox = new QGroupBox(QStringLiteral(" Print to Printer "), this);
    PrinterBox->setGeometry(8, 64, 314, 120);
    Label2 = new QLabel(PrinterBox);
    Label2->setGeometry(8, 20, 298, 16);
    PrinterOk = button("&Ok", 8, 80, PrinterBox);
    PrinterSelect = button("&Select", 118, 80, PrinterBox);
    PrinterCancel = button("&Cancel", 228, 80, PrinterBox);
    PrinterBox->hide();

    DiskBox = new QGroupBox(QStringLiteral(" Print to Disk File Name "), this);
    DiskBox->setGeometry(8, 64, 314, 116);
    OutputFile = new QLineEdit(DiskBox);
    OutputFile->setGeometry(8, 24, 298, 22);
    DiskOk = button("&Ok", 8, 80, DiskBox);
    DiskSearch = button("&Search", 118, 80, DiskBox);
    DiskCancel = button("&Cancel", 228, 80, DiskBox);
    DiskBox->hide();

    connect(MainList, &QPushButton::clicked, this, [this] { MainListClick(); });
    connect(MainPrinter, &QPushButton::clicked, this, [this] { MainPrinterClick(); });
    connect(MainDisk, &QPushButton::clicked, this, [this] { MainDiskClick(); });
    connect(MainCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(PrinterOk, &QPushButton::clicked, this, [this] { PrinterOkClick(); });
    connect(PrinterSelect, &QPushButton::clicked, this, [this] { PrinterSelectClick(); });
    connect(PrinterCancel, &QPushButton::clicked, this, [this] { PrinterCancelClick(); });
    connect(DiskOk, &QPushButton::clicked, this, [this] { DiskOkClick(); });
    connect(DiskSearch, &QPushButton::clicked, this, [this] { DiskSearchClick(); });
    connect(DiskCancel, &QPushButton::clicked, this, [this] { DiskCancelClick(); });

    // FormCreate.
    Label2->setText(latin(core::GetPrinterName()));
    // The main row ends at 32 + 25 = 57, so 95 is enough while both boxes are hidden. The printer
    // box ends at 64 + 120 = 184 and the disk box at 64 + 116 = 180, hence the 198 and 192 set
    // when they open.
    setFixedHeight(95);
    // Cleared each time the dialog is built, so a cancel left from an earlier print does not carry
    // over.
    core::outputSettings(prg_).PrintCancel = false;
    if (reportMode_) {
        MainDisk->hide();
        ChoosePrintResult = 'X';
    }
}

// Returns to the state with no box open. Both box Cancel handlers call this and then hide their
// own box.
void TPrintWhr::MainButtonsOn() {
    for (QPushButton* b : {MainList, MainPrinter, MainDisk, MainCancel}) b->setEnabled(true);
    setFixedHeight(95);
}

// Keeps a second box from opening over the first, as both sit at the same spot. MainCancel is
// disabled too, so the box's own Cancel leads back to the row first.
void TPrintWhr::MainButtonsOff() {
    for (QPushButton* b : {MainList, MainPrinter, MainDisk, MainCancel}) b->setEnabled(false);
}

void TPrintWhr::MainListClick() {
    if (reportMode_) {
        ChoosePrintResult = 'S';
        accept();
        return;
    }
    // When the list file cannot be opened the dialog stays up with no result set, and another
    // destination can be tried.
    if (!core::OpenListPrintFile(prg_)) return;
    ChoosePrintResult = 'W';
    accept();
}

void TPrintWhr::MainPrinterClick() {
    if (reportMode_) {
        ChoosePrintResult = 'P';
        accept();
        return;
    }
    MainButtonsOff();
    setFixedHeight(198);
    PrinterBox->show();
    PrinterOk->setDefault(true);
}

void TPrintWhr::PrinterSelectClick() {
    qtPrinter().SelectPrinter(this);
    // Read again whatever the set-up dialog returned; after a cancel the current printer is
    // unchanged.
    Label2->setText(latin(core::GetPrinterName()));
}

// The destination is set here and not when the box opens, so backing out of the box leaves the
// earlier setting alone.
void TPrintWhr::PrinterOkClick() {
    core::SetPrtWhereVal(prg_, 'P');
    ChoosePrintResult = 'P';
    accept();
}

void TPrintWhr::PrinterCancelClick() {
    MainButtonsOn();
    PrinterBox->hide();
}

void TPrintWhr::MainDiskClick() {
    MainButtonsOff();
    setFixedHeight(192);
    DiskBox->move(DiskBox->x(), 64);
    DiskBox->show();
    DiskOk->setDefault(true);
    OutputFile->setFocus();
}

void TPrintWhr::DiskSearchClick() {
    platform::FileDialogRequest r;
    r.caption = "'Choose File/Path'";
    r.filter = "Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*";
    // A cancelled file dialog gives no value, and the name already typed stays.
    if (auto chosen = platform::host().fileDialog(r)) OutputFile->setText(latin(*chosen));
}

// Checks run in order: a name must be there, an existing file needs consent, and then the file is
// opened. Each failed step returns with the box still open and the typed name kept. Trimming comes
// first, so a name of blanks counts as empty.
void TPrintWhr::DiskOkClick() {
    const std::string name = platform::utf8ToCp1252(OutputFile->text().trimmed().toStdString());
    if (!name.empty()) {
        std::error_code ec;
        // The question is asked only if the name resolves to a path and a file is there. With the
        // error code argument a failed lookup counts as "not there" instead of throwing, and the
        // open below then decides.
        if (auto path = data::resolveDataPath(name); path && std::filesystem::exists(*path, ec)) {
            platform::MessageBoxRequest box;
            box.caption = "Print to File";
            box.text = "This file already exists, overwrite?";
            box.buttons = platform::MsgButtons::OkCancel;
            box.icon = platform::MsgIcon::Question;
            box.topmost = true;
            if (platform::host().showMessage(box) != platform::MsgResult::Ok) return;
        }
    } else {
        core::DoWarnErrDirect("You must enter a file name here or press the Cancel button.");
        return;
    }
    if (!core::OpenDiskPrintFile(prg_, name)) return;
    ChoosePrintResult = 'D';
    accept();
}

void TPrintWhr::DiskCancelClick() {
    MainButtonsOn();
    DiskBox->hide();
}

}  // namespace qv::ui
