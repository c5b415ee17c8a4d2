/*
 * Lets the user pick a field from the data dictionary and hands back its name and size. The
 * constructor copies the file list into entries_ and fills the drop-down in the same order, so a
 * drop-down index is also an index into entries_. Choosing a file refills the grid through
 * showFile, and pressOk reads the result from the grid's current row. The caller should use
 * fieldName and fieldSize only after the dialog was accepted.
 */
#include "reportdesigner/gui/forge_lookup.h"

#include "controls/widgets/qt_bridge.h"
#include "platform/host.h"
#include "reportdesigner/logic/forge_texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::ui::forge {

namespace {

// Upper-cases what was typed when the list drops down.
class UpperCombo final : public QComboBox {
public:
    // Replacing the edit text does not change the current index, so the grid keeps its rows until
    // an entry is chosen.
    void showPopup() override {
        if (isEditable()) setEditText(currentText().toUpper());
        QComboBox::showPopup();
    }
};
}  // namespace

// dict is kept by reference and asked again at each change of file, so it must outlive the dialog.
ForgeLookup::ForgeLookup(dev::DictView& dict, QWidget* parent) : QDialog(parent), dict_(dict) {
    setObjectName("Dict2");
    setWindowTitle(toQt(text::kLookupCaption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Data Files:"));
    files_ = new UpperCombo;
    files_->setObjectName("mscbFiles");
    files_->setEditable(true);
    top->addWidget(files_, 1);
    layout->addLayout(top);
    grid_ = new QTableWidget(0, 6, this);
    grid_->setObjectName("QELDataGrid1");
    grid_->setHorizontalHeaderLabels({"Field Name", "Type", "Size ", "Dec ", "Array Ele ", "Description"});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton("OK");
    // As the default button it also answers Enter while the grid has the focus.
    ok_->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    auto* help = new QPushButton("Help");
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    resize(560, 380);

    entries_ = dict_.files();
    for (const auto& e : entries_) files_->addItem(toQt(e.fileName));
    // Connected after the list is filled, because adding the first item already changes the index.
    // The first file is therefore shown by the explicit call at the end.
    QObject::connect(files_, &QComboBox::currentIndexChanged, this, [this](int i) { showFile(i); });
    QObject::connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { pressOk(); });
    QObject::connect(ok_, &QPushButton::clicked, this, [this] { pressOk(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, this, [] {
        platform::host().showMessage({std::string(text::kLookupCaption), std::string(text::kLookupHelp), platform::MsgButtons::Ok,
                                      platform::MsgIcon::Information});
    });
    if (!entries_.empty()) showFile(0);
}

// The grid is emptied before the range check, so an index of -1 or one past entries_ leaves no
// fields of the former file behind.
void ForgeLookup::showFile(int index) {
    grid_->setRowCount(0);
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    const auto rows = dict_.fields(entries_[static_cast<std::size_t>(index)].bufferName);
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& f = rows[static_cast<std::size_t>(r)];
        int c = 0;
        // The order of these pointers must match the header labels; pressOk relies on the name in
        // column 0 and the size in column 2.
        for (const std::string* v : {&f.name, &f.type, &f.size, &f.dec, &f.array, &f.description})
            grid_->setItem(r, c++, new QTableWidgetItem(toQt(*v)));
    }
    // Selecting the row also makes it current, so OK works without a prior click in the grid.
    if (!rows.empty()) grid_->selectRow(0);
}

void ForgeLookup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Puts the keyboard in the field list instead of the file box, so arrow keys and Enter pick a
    // field at once.
    grid_->setFocus();
}

// Without a current row it ends as a cancel. A name of blanks only becomes empty but is still
// accepted, so the caller has to test for it. A size that is not a number becomes 0.
void ForgeLookup::pressOk() {
    const int r = grid_->currentRow();
    if (r < 0 || !grid_->item(r, 0)) return reject();
    fieldName = fromQt(grid_->item(r, 0)->text());
    while (!fieldName.empty() && fieldName.back() == ' ') fieldName.pop_back();
    fieldSize = grid_->item(r, 2) ? grid_->item(r, 2)->text().trimmed().toInt() : 0;
    accept();
}

}  // namespace qv::ui::forge
