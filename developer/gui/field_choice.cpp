/*
 * Lets the user pick dictionary fields, either several from one data file or a single one for a
 * property. The file dialog reads the fields of the selected file into its two-list dialog, and
 * the caller fetches the result from there after acceptance. The single choice runs the dictionary
 * lookup and reads the selected row. Names are code page 1252 outside the widgets and Unicode
 * inside them, so they are converted on the way in and out.
 */
#include "developer/gui/field_choice.h"

#include "developer/gui/dict_lookup.h"
#include "platform/codepage/codepage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::ui::dev {
namespace {
// This pair must stay symmetrical: a name read back from a widget is compared and passed on as the
// same 1252 bytes that went in.
QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
std::string ansi(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }
}  // namespace

TDualListDialog::TDualListDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("DualListDialog");
    available_ = new QListWidget(this);
    chosen_ = new QListWidget(this);
    available_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    chosen_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* one = new QPushButton(">", this);
    auto* all = new QPushButton(">>", this);
    auto* back = new QPushButton("<", this);
    auto* none = new QPushButton("<<", this);
    ok_ = new QPushButton("OK", this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (auto* b : {one, all, back, none}) moves->addWidget(b);
    moves->addStretch(1);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("&Available Fields", this), 0, 0);
    grid->addWidget(new QLabel("&Chosen Fields", this), 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(chosen_, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    connect(one, &QPushButton::clicked, this, [this] {
        // selectedItems returns a separate list, so moving entries does not disturb the loop. The
        // row is looked up afresh for each item because every move shifts the rows below it.
        for (auto* item : available_->selectedItems()) choose(available_->row(item));
    });
    connect(all, &QPushButton::clicked, this, [this] { chooseAll(); });
    connect(back, &QPushButton::clicked, this, [this] {
        for (auto* item : chosen_->selectedItems()) unchoose(chosen_->row(item));
    });
    connect(none, &QPushButton::clicked, this, [this] {
        while (chosen_->count() > 0) unchoose(0);
    });
    connect(available_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { choose(available_->row(i)); });
    connect(chosen_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { unchoose(chosen_->row(i)); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Emptying both lists drops the choice made for a previous file, so fields of two files are never
// mixed.
void TDualListDialog::setAvailable(const std::vector<std::string>& items) {
    available_->clear();
    chosen_->clear();
    for (const auto& i : items) available_->addItem(qt(i));
}

void TDualListDialog::choose(int row) {
    // takeItem gives up ownership and addItem passes it to the other list. A row out of range
    // yields null and nothing moves. Entries are appended, which makes the chosen list keep the
    // order of choosing.
    if (QListWidgetItem* item = available_->takeItem(row)) chosen_->addItem(item);
}

void TDualListDialog::chooseAll() {
    while (available_->count() > 0) choose(0);
}

void TDualListDialog::unchoose(int row) {
    // An entry sent back lands at the end of the available list, not at its former place.
    if (QListWidgetItem* item = chosen_->takeItem(row)) available_->addItem(item);
}

std::vector<std::string> TDualListDialog::chosen() const {
    std::vector<std::string> out;
    for (int i = 0; i < chosen_->count(); ++i) out.push_back(ansi(chosen_->item(i)->text()));
    return out;
}

Tfilelookupform::Tfilelookupform(DictView& dict, const std::vector<DictFileEntry>& files, QWidget* parent)
    : QDialog(parent), dict_(dict), entries_(files) {
    setObjectName("filelookupform");
    setWindowTitle("Add Fields from a File to the Form");
    files_ = new QComboBox(this);
    for (const auto& e : entries_) files_->addItem(qt(e.fileName));
    // An index of -1 means no file, which fillAvailable turns down.
    files_->setCurrentIndex(entries_.empty() ? -1 : 0);
    dual_ = new TDualListDialog(this);
    auto* all = new QPushButton("All Fields", this);
    auto* some = new QPushButton("Choose Fields", this);
    auto* exit = new QPushButton("Exit", this);
    auto* buttons = new QHBoxLayout;
    for (auto* b : {all, some, exit}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Choose a file here:", this));
    layout->addWidget(files_);
    layout->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, [this] { pressAllFields(); });
    connect(some, &QPushButton::clicked, this, [this] { pressChooseFields(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tfilelookupform::fillAvailable() {
    const int i = files_->currentIndex();
    // Combo rows and entries_ run in parallel, so the row is used directly as an index. False
    // makes both field buttons do nothing.
    if (i < 0 || i >= static_cast<int>(entries_.size())) return false;
    std::vector<std::string> names;
    // The combo shows fileName, but the dictionary is asked by bufferName.
    for (const auto& f : dict_.fields(entries_[static_cast<std::size_t>(i)].bufferName)) names.push_back(f.name);
    dual_->setAvailable(names);
    return true;
}

void Tfilelookupform::pressAllFields() {
    if (!fillAvailable()) return;
    // The two-list dialog is never shown on this path; it only serves as the holder that
    // chosenFields reads.
    dual_->chooseAll();
    accept();
}

void Tfilelookupform::pressChooseFields() {
    if (!fillAvailable()) return;
    if (hook_) {
        auto hook = hook_;
        // Must be queued before exec, which does not return until the selection dialog is closed.
        QTimer::singleShot(0, dual_, [hook, this] { hook(*dual_); });
    }
    // Cancelled, or nothing chosen: this dialog stays open.
    if (dual_->exec() == QDialog::Accepted && !dual_->chosen().empty()) accept();
}

std::optional<std::string> TFieldNamePropertyEdit::Edit(QWidget* parent, const std::vector<std::string>& programs) {
    TDict2 dialog(dict_, programs, parent);
    if (hook_) {
        auto hook = hook_;
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // OK alone is not enough: with no current row, or an empty first cell, the result is nullopt,
    // so the caller can leave the property as it was.
    const int row = dialog.fieldList()->currentRow();
    const QTableWidgetItem* item = row >= 0 ? dialog.fieldList()->item(row, 0) : nullptr;
    if (!item || item->text().isEmpty()) return std::nullopt;
    return ansi(item->text());
}

}  // namespace qv::ui::dev
