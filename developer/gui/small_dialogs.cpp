/*
 * Builds four small modal dialogs and the recent-items combo box that one of them uses. Each
 * constructor lays out its widgets and wires the buttons, and the work is done in one method per
 * dialog: value, run, pressOk or encrypt. Text is CP1252 in most of the program and Unicode in Qt,
 * so most strings cross through qt() on the way to a widget and ansi() on the way back. A dialog
 * that checks its input stays open until the check passes: pressOk and encrypt lead to accept()
 * only on success, so the user can correct the text and try again.
 */
#include "developer/gui/small_dialogs.h"

#include "core/cipher/cipher_phrases.h"
#include "core/cipher/enciphered_file.h"
#include "core/cipher/encrypt_file.h"
#include "developer/editor/source_store.h"
#include "developer/logic/program_starts.h"
#include "launcher/devloc/dev_location.h"
#include "platform/codepage/codepage.h"
#include "platform/files/whole_file.h"
#include "platform/host.h"
#include "platform/settings/registry_store.h"
#include "platform/settings/ini_file.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace qv::ui::dev {
namespace {

// CP1252 program text to Qt's Unicode; ansi() below is the way back. Skipping either one garbles
// letters outside ASCII, such as umlauts.
QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
std::string ansi(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }

// Shows a message through the host instead of a QMessageBox and returns the button pressed. Inside
// TDirectOpenForm the member box() hides this function.
platform::MsgResult box(const std::string& text, platform::MsgIcon icon,
                        platform::MsgButtons buttons = platform::MsgButtons::Ok, const std::string& caption = "") {
    return platform::host().showMessage({caption, text, buttons, icon});
}

// The extension in capitals with its dot: "orders.src" gives ".SRC", and "orders" gives an empty
// string. A name that is only a dot and letters, such as ".src", counts as having no extension.
std::string upperExt(const std::filesystem::path& p) { return platform::cp1252ToUpper(p.extension().string()); }

}  // namespace

// --- key traps -----------------------------------------------------------------------------

TKeyTrapsEditorForm::TKeyTrapsEditorForm(const std::string& keyTraps, QWidget* parent) : QDialog(parent) {
    setObjectName("KeyTrapsEditorForm");
    setWindowTitle("Key Traps Editor");
    grid_ = new QTableWidget(this);
    grid_->setObjectName("KeyTrapsGrid");
    grid_->setColumnCount(2);
    grid_->setHorizontalHeaderLabels({"Trap Name", "Label Name"});
    grid_->setColumnWidth(0, 83);
    grid_->setColumnWidth(1, 187);
    // Column 0 holds a combo box as a cell widget and column 1 a plain table item. value(),
    // advance() and appendRow() all rely on this split.
    const auto rows = decodeKeyTraps(keyTraps);
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        auto* trap = new QComboBox(grid_);
        trap->setEditable(true);
        for (const auto& n : keyTrapNames()) trap->addItem(QString::fromStdString(n));
        // Set as free text after the names are added, so a trap name that is not in the list is
        // still shown and handed back by value().
        trap->setEditText(qt(rows[static_cast<std::size_t>(r)].trap));
        grid_->setCellWidget(r, 0, trap);
        grid_->setItem(r, 1, new QTableWidgetItem(qt(rows[static_cast<std::size_t>(r)].label)));
    }
    ok_ = new QPushButton("Ok", this);
    auto* cancel = new QPushButton("Cancel", this);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 1) return;
        // The cut to 32 characters comes after the upper-casing, because upper-casing can lengthen
        // a text (a German sharp s becomes "SS").
        const QString up = item->text().toUpper().left(32);
        // setText raises itemChanged again. The second pass finds the text already in capitals and
        // short enough, and the comparison ends the recursion there.
        if (up != item->text()) item->setText(up);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    grid_->setCurrentCell(0, 0);
    // Enter moves on from left to right and, past the last cell, opens a new row; it never
    // closes the dialog.
    ok_->setAutoDefault(false);
    cancel->setAutoDefault(false);
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Focus is normally in a combo box or a cell editor inside the grid, so the shortcut has
        // to cover the grid's children too. Return and the keypad's Enter are separate keys in Qt
        // and each needs its own shortcut.
        auto* enter = new QShortcut(QKeySequence(key), grid_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, this, [this] { advance(); });
    }
}

// Steps through the cells in reading order. With 3 rows and the cursor in row 2, column 1, the
// column becomes 2 and wraps to 0, the row becomes 3, a row is appended, and the cursor lands in
// row 3, column 0.
void TKeyTrapsEditorForm::advance() {
    int row = std::max(grid_->currentRow(), 0);
    int column = grid_->currentColumn() + 1;
    if (column > 1) {
        column = 0;
        if (++row >= grid_->rowCount()) appendRow();
    }
    grid_->setCurrentCell(row, column);
    // Column 0 has a widget that takes the focus itself; column 1 has none, so its item is put
    // into edit mode and the user can type at once.
    if (QWidget* w = grid_->cellWidget(row, column)) w->setFocus();
    else grid_->editItem(grid_->item(row, column));
}

// Fills both cells of the new row in the same way as the constructor, so advance() finds a widget
// or an item to go to.
void TKeyTrapsEditorForm::appendRow() {
    const int r = grid_->rowCount();
    grid_->setRowCount(r + 1);
    auto* trap = new QComboBox(grid_);
    trap->setEditable(true);
    for (const auto& n : keyTrapNames()) trap->addItem(QString::fromStdString(n));
    // A combo box makes the first item added to it current, so without this a new row would start
    // with the first trap name already filled in.
    trap->setEditText("");
    grid_->setCellWidget(r, 0, trap);
    grid_->setItem(r, 1, new QTableWidgetItem(""));
}

// Reads the rows from top to bottom, blank ones included, and leaves their treatment to
// encodeKeyTraps. A cell without a widget or an item counts as empty text.
std::string TKeyTrapsEditorForm::value() const {
    std::vector<KeyTrapRow> rows;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        auto* trap = qobject_cast<QComboBox*>(grid_->cellWidget(r, 0));
        auto* label = grid_->item(r, 1);
        rows.push_back({trap ? ansi(trap->currentText()) : "", label ? ansi(label->text()) : ""});
    }
    return encodeKeyTraps(rows);
}

// Runs the editor modally. On Cancel it returns false and leaves the value untouched.
bool editKeyTraps(std::string& value, QWidget* parent) {
    TKeyTrapsEditorForm form(value, parent);
    if (form.exec() != QDialog::Accepted) return false;
    value = form.value();
    return true;
}

// --- recent-items box ----------------------------------------------------------------------

TMRUComboBox::TMRUComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setMaxVisibleItems(8);
    // Qt's own insertion on Enter is switched off, so that entries get in through Add, which keeps
    // the order, the limit and the callbacks.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // Entry 0 is already at the top, so choosing it changes nothing and raises no callback.
        if (index > 0) Add(ansi(itemText(index)));
    });
}

void TMRUComboBox::Add(std::string item) {
    bool add = true;
    // OnAdd gets the text by reference: it may rewrite it or refuse it by clearing the flag. The
    // test for empty text comes afterwards, so it also covers a text that the callback emptied.
    if (OnAdd) OnAdd(item, add);
    if (!add || item.empty()) return;
    const QString text = qt(item);
    // The whole text must match, and case counts: "orders.src" and "ORDERS.SRC" are two entries.
    const int at = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at >= 0) removeItem(at);
    insertItem(0, text);
    // Only a new entry makes the list longer, so only then is the oldest dropped and OnAdded
    // called. A known entry was removed above and merely moves to the top. A Maximum of 0 or less
    // means no limit.
    if (at < 0) {
        if (Maximum > 0)
            while (count() > Maximum) removeItem(count() - 1);
        if (OnAdded) OnAdded(item);
    }
    // Selecting by code does not emit activated, so this does not lead back into Add.
    setCurrentIndex(0);
    if (OnSelected) OnSelected(item);
}

// Each value goes through Add, so the callbacks run, duplicates merge and Maximum applies. With a
// Maximum of 5 and the stored values a to g, g goes in first and a last; g and f drop off the end
// and a, b, c, d, e remain.
void TMRUComboBox::Load(const platform::RegistryStore& store) {
    if (SaveName.empty() || SaveKey.empty()) return;
    // The key is built without leading backslashes: the default names give "Software\My
    // Application\MRU Items".
    std::string key = SaveName;
    while (!key.empty() && key.front() == '\\') key.erase(0, 1);
    key += "\\" + SaveKey;
    std::vector<std::string> items;
    for (const auto& name : store.valueNames(key))
        if (const auto v = store.value(key, name)) items.push_back(*v);
    // From the last to the first, so that the box ends in the stored order.
    for (auto it = items.rbegin(); it != items.rend(); ++it) Add(*it);
}

void TMRUComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) Add(ansi(currentText().trimmed()));
    // The dialog's default button still hears Enter.
    QComboBox::keyPressEvent(event);
}

// Trims the list at once, from the oldest end. Assigning the Maximum field directly shows its
// effect only when the next new entry is added.
void TMRUComboBox::setMaximum(int maximum) {
    Maximum = maximum;
    if (Maximum > 0)
        while (count() > Maximum) removeItem(count() - 1);
}

std::vector<std::string> TMRUComboBox::entries() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(ansi(itemText(i)));
    return out;
}

// --- Execute -------------------------------------------------------------------------------

TexeForm::TexeForm(QWidget* parent) : QDialog(parent) {
    setObjectName("exeForm");
    setWindowTitle("Execute");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    exe_ = new QLineEdit(this);
    params_ = new QLineEdit(this);
    ok_ = new QPushButton("&Ok", this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton("C&ancel", this);
    auto* form = new QFormLayout;
    form->addRow("Executable:", exe_);
    form->addRow("Parameters:", params_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The dialog closes whether or not a program was started; an empty executable box simply
    // starts nothing.
    connect(ok_, &QPushButton::clicked, this, [this] {
        run();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    exe_->setFocus();
}

void TexeForm::run() {
    const std::string program = exe_->text().trimmed().toStdString();
    if (program.empty()) return;
    platform::ProcessRequest r;
    // A bare name such as "make" is looked up through findOnPath, while anything with a slash,
    // such as "./make", is used as typed.
    r.program = program.find('/') == std::string::npos ? devloc::findOnPath(program) : program;
    // Parameters split at blanks into separate arguments; no shell sees them.
    for (const auto& word : params_->text().split(' ', Qt::SkipEmptyParts)) r.arguments.push_back(word.toStdString());
    (void)platform::host().startProcess(r);
}

// --- Direct Open ---------------------------------------------------------------------------

TDirectOpenForm::TDirectOpenForm(DirectOpenMode mode, std::function<void(const std::string&)> open, QWidget* parent)
    : QDialog(parent), mode_(mode), open_(std::move(open)) {
    setObjectName("DirectOpenForm");
    setWindowTitle("Direct Open");
    box_ = new TMRUComboBox(this);
    box_->setObjectName("DirectOpenBox");
    error_ = new QLabel("Screen File Not Found", this);
    error_->hide();
    auto* ok = new QPushButton("Ok", this);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    auto* form = new QFormLayout;
    form->addRow("Filename:", box_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(error_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    box_->setFocus();
}

// Opens the typed file if it exists and suits the mode; otherwise it shows the error label and
// keeps the dialog open.
void TDirectOpenForm::pressOk() {
    std::string name = ansi(box_->currentText().trimmed());
    std::filesystem::path path(name);
    std::string ext = upperExt(path);
    const bool screen = mode_ == DirectOpenMode::ScreenPainter;
    // The extension is optional: "orders" becomes "orders.dfm" for the screen painter and
    // "orders.src" for the program editor.
    if (ext.empty()) {
        name += screen ? ".dfm" : ".src";
        ext = screen ? ".DFM" : ".SRC";
    }
    // The file in any letter case ("ORDERS" finds ORDERS.SRC as well as orders.src), and
    // extensions compare without regard to case: "ORDERS.DFM" is a screen as "orders.dfm" is.
    const std::filesystem::path typed(name);
    // A name without a directory is looked for in the current one, since an empty parent path
    // names no directory to search.
    const auto found = devloc::findNoCase(typed.has_parent_path() ? typed.parent_path() : std::filesystem::path("."),
                                          typed.filename().string());
    std::error_code ec;
    // The error_code overload turns a failed lookup into false instead of an exception. A
    // directory with a fitting name does not count as a file.
    const bool exists = found && std::filesystem::is_regular_file(*found, ec);
    // The painter takes only .DFM, and the program editor takes any other extension. An existing
    // file of the wrong sort is reported as not found.
    const bool fits = screen ? ext == ".DFM" : ext != ".DFM";
    if (exists && fits) {
        // The name is passed on as it is spelled on the disk, but without a directory if none was
        // typed: "ORDERS" may give "orders.src", not "./orders.src".
        const std::string opened = typed.has_parent_path() ? found->string() : found->filename().string();
        box_->Add(opened);
        if (open_) open_(opened);
        accept();
        return;
    }
    error_->setText(screen ? "Screen not found" : "Source not found");
    error_->show();
}

// --- Encrypt -------------------------------------------------------------------------------

TCryptoForm::TCryptoForm(SourceStore* store, QWidget* parent) : QDialog(parent), store_(store) {
    setObjectName("CryptoForm");
    setWindowTitle("Encrypt Form and Source Files");
    name_ = new QLineEdit(this);
    phrase_ = new QLineEdit(this);
    phrase_->setMaxLength(48);
    phrase_->setToolTip("Enter a short phrase or series of letters/numbers here.");
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    encrypt_ = new QPushButton("Encrypt", this);
    auto* exitButton = new QPushButton("Exit", this);
    auto* browse = new QPushButton("...", this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow("File to Encrypt:", nameRow);
    form->addRow("Encryption Phrase:", phrase_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(encrypt_);
    buttons->addWidget(exitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    connect(encrypt_, &QPushButton::clicked, this, [this] {
        if (encrypt()) accept();
    });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The store may be null, or present but not in use; in both cases the file dialog is
        // shown.
        if (store_ && store_->inUse()) {
            const std::string stored = store_->chooseLoad("ENC", "Choose file to encrypt");
            if (!stored.empty()) name_->setText(qt(stored));
            return;
        }
        const auto chosen = platform::host().fileDialog(
            {"Browse", "", "", "Form (Screen) Files|*.DFM|Source Files|*.SRC|Library Files|*.LIB|Report Format Files|*.RTM", false});
        if (chosen) name_->setText(qt(*chosen));
    });
}

// Checks the input, asks before overwriting, then reads, enciphers and writes the whole content.
// Each early exit returns false, which keeps the dialog open, and the output is not touched before
// the final write.
bool TCryptoForm::encrypt() {
    const std::string input = ansi(name_->text());
    const std::string phrase = ansi(phrase_->text());
    const bool stored = store_ && store_->inUse();
    // One existence test for both the input and the output, looking in the store or on the disk to
    // match where the data is read and written.
    const auto present = [&](const std::filesystem::path& name) {
        std::error_code ec;
        return stored ? store_->exists(name.string()) : std::filesystem::is_regular_file(name, ec);
    };
    if (input.empty() || !present(input)) {
        box("Input file doesn't exist", platform::MsgIcon::Error);
        phrase_->setFocus();
        return false;
    }
    const auto kind = core::encipherKindFor(input, core::developerEncipherKinds());
    const std::string ext = upperExt(input);
    // Only forms and report formats need a phrase. This test comes before the one on the kind,
    // although the kind is already known by then.
    if ((ext == ".DFM" || ext == ".RTM") && phrase.empty()) {
        box("Please enter an encryption phrase", platform::MsgIcon::Information);
        phrase_->setFocus();
        return false;
    }
    if (!kind) {
        box("You may only encrypt .DFM, .SRC, .LIB & .RTM files.", platform::MsgIcon::Error);
        return false;
    }
    // The output is the input's name in capitals (its directory stays as it is on the disk;
    // store entries have none).
    const std::filesystem::path inputPath(input);
    const std::string outputFile = platform::cp1252ToUpper(inputPath.filename().string());
    std::filesystem::path output = stored ? std::filesystem::path(outputFile) : inputPath.parent_path() / outputFile;
    output.replace_extension(std::string(kind->outputExt));
    // The question is asked only if the output exists. No and Cancel both stop here, as does any
    // answer other than Yes.
    if (present(output) &&
        box("Output file already exists - Overwrite?", platform::MsgIcon::Question, platform::MsgButtons::YesNoCancel) !=
            platform::MsgResult::Yes)
        return false;
    const auto bytes = stored ? store_->load(input) : platform::readWholeFile(input);
    if (!bytes) {
        box("Unable to open input file", platform::MsgIcon::Error);
        return false;
    }
    // The typed phrase goes into the key only for kinds with a form key. Other kinds use the fixed
    // source phrase, and whatever is in the phrase box has no effect.
    const std::string key = kind->key == core::CipherKeyKind::Form ? core::formKeyPhrase(phrase)
                                                                    : core::cipherPhrases().sourcePhrase;
    const std::size_t total = bytes->size();
    const std::string enciphered = core::encipherContent(*bytes, key, [this, total](std::size_t done) {
        // Whole percent, to match the bar's range of 0 to 100: 500 of 2000 bytes gives 25.
        progress_->setValue(static_cast<int>(done * 100 / total));
        // Enciphering runs inside the click handler and the event loop waits meanwhile, so the bar
        // has to be painted directly to be seen moving.
        progress_->repaint();
    });
    // Written beside the output and renamed over it: an old output stays until the new one is
    // whole. A store entry is rewritten in one write.
    const bool written = stored ? store_->save(output.string(), std::string(kind->outputExt).substr(1), enciphered)
                                : platform::writeFileAtomically(output, enciphered).ok();
    if (!written) {
        box("Unable to create output file", platform::MsgIcon::Error);
        progress_->setValue(0);
        return false;
    }
    progress_->setValue(0);
    return true;
}

}  // namespace qv::ui::dev
