/*
 * Lets the user pick a stored file or type a name, and checks the answer before the dialog closes.
 * Text enters and leaves as CP1252 bytes and is converted to Qt strings at the widgets. choose
 * fills the form and runs it modally; okClicked asks CheckChooserOk for a verdict and accepts only
 * when there is no message and any overwrite question was answered with OK. QtFMgrDialog wraps
 * this for loading and answers as cancelled when nobody could respond.
 */
#include "screens/datadialogs/file_mgr_form.h"

#include "data/dictionary/dict_globals.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace qv::ui {

namespace {

QString qs(const std::string& cp1252) { return QString::fromStdString(platform::cp1252ToUtf8(cp1252)); }
std::string bytes(const QString& text) { return platform::utf8ToCp1252(text.toStdString()); }

void tell(const std::string& text) {
    platform::host().showMessage({"", text, platform::MsgButtons::Ok, platform::MsgIcon::Warning, false});
}

// Someone can answer the dialog: a display, or the form-event script that plays the run.
bool answerable() {
    // Comes first because the platform name below means something only once a Qt application
    // exists.
    if (!QApplication::instance()) return false;
    const QString platform = QGuiApplication::platformName();
    // Qt's offscreen and minimal platforms show nothing to a user, so a modal dialog there would
    // wait for an answer without end unless a script is named.
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) return true;
    const char* script = std::getenv("QV7_FORM_EVENTS");
    return script && *script;
}

}  // namespace

TFMgrFrm::TFMgrFrm(bool getSaveName, QWidget* parent) : QDialog(parent), GetSaveName(getSaveName) {
    setObjectName("FMgrFrm");
    setWindowTitle("File Mgr Save");
    resize(496, 328);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    // Two columns: the items flow top to bottom and wrap into the second.
    ListBox1->setFlow(QListView::TopToBottom);
    ListBox1->setWrapping(true);
    ListBox1->setResizeMode(QListView::Adjust);
    ListBox1->setUniformItemSizes(true);
    // Two cells of 228 take 456 of the form's 496 pixels; a clearly wider form would make room for
    // a third column.
    ListBox1->setGridSize(QSize(228, 18));
    Label2 = new QLabel("File Name:", this);
    Label2->setObjectName("Label2");
    edFileName = new QLineEdit(this);
    edFileName->setObjectName("edFileName");
    edFileName->setMaxLength(64);
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(Label2);
    layout->addWidget(edFileName);
    layout->addLayout(buttons);

    // The edit is an upper-case one: what is typed shows as capitals.
    connect(edFileName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires for the user's edits and not for setText, so the call below does not
        // come back into this handler.
        const QString up = text.toUpper();
        if (up == text) return;
        // setText moves the cursor to the end; without putting it back, typing in the middle of a
        // name would jump after each letter.
        const int at = edFileName->cursorPosition();
        edFileName->setText(up);
        edFileName->setCursorPosition(at);
    });
    // A click on an item, or choosing it by the keys, puts its name in the edit.
    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { edFileName->setText(item->text()); });
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        const auto chosen = ListBox1->selectedItems();
        if (!chosen.isEmpty()) edFileName->setText(chosen.front()->text());
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        edFileName->setText(item->text());
        okClicked();
    });
    connect(btnOk, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFMgrFrm::setItems(const std::vector<std::string>& items) {
    // Keeps the caller's bytes and order for the checks in okClicked; the sort below affects just
    // the list on screen.
    items_ = items;
    ListBox1->clear();
    for (const auto& item : items) ListBox1->addItem(qs(item));
    ListBox1->sortItems();
}

void TFMgrFrm::setFileName(const std::string& name) { edFileName->setText(qs(name).toUpper()); }

std::string TFMgrFrm::fileName() const { return bytes(edFileName->text()); }

std::optional<std::string> TFMgrFrm::choose(const std::string& caption, const std::string& label,
                                            const std::vector<std::string>& items, const std::string& start) {
    setWindowTitle(qs(caption));
    Label1->setText(qs(label));
    setItems(items);
    // Set after the list is filled, so that a selection change during filling cannot replace the
    // starting text.
    setFileName(start);
    if (exec() != QDialog::Accepted) return std::nullopt;
    return fileName();
}

void TFMgrFrm::okClicked() {
    std::string name = fileName();
    // Typed without its extension, a listed entry of the save type is still the one to ask about.
    if (GetSaveName && !saveType_.empty()) {
        const auto b = name.find_first_not_of(' ');
        const std::string bare = b == std::string::npos ? std::string() : data::rtrim(name.substr(b));
        // With save type "txt", a typed "letter" is looked up as "LETTER.TXT". The comparison is
        // exact, so the listed entry must be in capitals too.
        const std::string typed = data::upper(bare) + "." + data::upper(saveType_);
        if (!bare.empty() && bare.find('.') == std::string::npos &&
            std::find(items_.begin(), items_.end(), typed) != items_.end())
            name = typed;
    }
    // A completed name serves this check and the overwrite question; the edit is left as it is, so
    // choose returns the name without the added extension.
    const data::ChooserVerdict v = data::CheckChooserOk(GetSaveName, name, items_);
    if (!v.message.empty()) return tell(v.message);
    if (v.askOverwrite) {
        const platform::MessageBoxRequest ask{"", std::string(data::kOverwriteQuestion), platform::MsgButtons::OkCancel,
                                              platform::MsgIcon::Question, false};
        // Any answer but OK returns with the dialog still open, so the user can change the name.
        if (platform::host().showMessage(ask) != platform::MsgResult::Ok) return;
    }
    accept();
}

std::optional<std::string> QtFMgrDialog::run(const std::string& caption, const std::string& label,
                                             const std::vector<std::string>& items) {
    // Tested before the form is built, so an unattended run never reaches exec.
    if (!answerable()) return std::nullopt;
    TFMgrFrm form(false, QApplication::activeWindow());
    return form.run(caption, label, items);
}

}  // namespace qv::ui
