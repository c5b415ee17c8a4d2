/*
 * Shows the store's entries with a name box and gives the source editor its access to that store.
 * Loading and saving share one modal routine; they differ in the starting name and in the checks
 * made when OK is pressed. A refused name or a declined overwrite keeps the window open, so an
 * accepted dialog has passed those checks. The store methods pass existence, load and save
 * requests to the dictionary and complete a chosen save name with its type.
 */
#include "developer/gui/fmgr_form.h"

#include "core/shared/file_names.h"
#include "data/dictionary/dict_globals.h"
#include "developer/logic/dict_view.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::ui::dev {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
std::string ansi(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }

// Strips blanks at both ends. A string of blanks alone has no first non-blank position and gives
// an empty name.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : data::rtrim(s.substr(b));
}

}  // namespace

TFMgrFrm::TFMgrFrm(bool saveMode, QWidget* parent) : QDialog(parent), save_(saveMode) {
    setObjectName("FMgrFrm");
    label_ = new QLabel(this);
    list_ = new QListWidget(this);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setMinimumSize(420, 240);
    name_ = new QLineEdit(this);
    name_->setMaxLength(64);
    ok_ = new QPushButton("&OK", this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(list_, 1);
    layout->addWidget(name_);
    layout->addLayout(buttons);
    // textEdited is sent for the user's typing and not for setText, so the rewrite does not call
    // itself. setText moves the cursor to the end, hence the position is saved and put back;
    // otherwise typing in the middle of a name would jump.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int at = name_->cursorPosition();
        name_->setText(t.toUpper());
        name_->setCursorPosition(at);
    });
    // Clearing the list can report an empty current text. Ignoring it keeps a name already in the
    // box from being wiped.
    connect(list_, &QListWidget::currentTextChanged, this, [this](const QString& t) {
        if (!t.isEmpty()) name_->setText(t);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { pressOk(); });
    connect(ok_, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<std::string> TFMgrFrm::run(const std::string& caption, const std::string& label,
                                         const std::vector<std::string>& items) {
    return show(caption, label, items, "");
}

std::optional<std::string> TFMgrFrm::runSave(const std::string& caption, const std::string& label,
                                             const std::vector<std::string>& items, const std::string& proposed,
                                             const std::string& type) {
    // Must be set before show, because pressOk reads it while the dialog is still running.
    type_ = type;
    return show(caption, label, items, proposed);
}

std::optional<std::string> TFMgrFrm::show(const std::string& caption, const std::string& label,
                                          const std::vector<std::string>& items, const std::string& start) {
    setWindowTitle(qt(caption));
    label_->setText(qt(label));
    // Kept as 1252 strings beside the list widget, since pressOk compares the typed name with
    // these and not with the widget's texts.
    items_ = items;
    list_->clear();
    for (const auto& i : items) list_->addItem(qt(i));
    name_->setText(qt(platform::cp1252ToUpper(start)));
    if (exec() != QDialog::Accepted) return std::nullopt;
    return ansi(name_->text());
}

void TFMgrFrm::pressOk() {
    // With type_ "SRC" and "MENU.SRC" in the list, a typed "MENU" is checked as "MENU.SRC". The
    // completed name serves the check alone: the name box is not changed, and chooseSave adds the
    // extension again to what it gets back.
    std::string name = trimmed(ansi(name_->text()));
    // The entry it will be saved as, so that overwriting a listed one is always asked.
    if (save_ && !name.empty() && !type_.empty() && core::ExtractFileExtOnly(name).empty() &&
        std::find(items_.begin(), items_.end(), name + "." + type_) != items_.end())
        name += "." + type_;
    const auto verdict = data::CheckChooserOk(save_, name, items_);
    // A message means refusal; returning without accept leaves the typed name in place for
    // correction.
    if (!verdict.message.empty()) {
        platform::host().showMessage({"", verdict.message, platform::MsgButtons::Ok, platform::MsgIcon::Information});
        return;
    }
    if (verdict.askOverwrite) {
        const auto answer = platform::host().showMessage({"", std::string(data::kOverwriteQuestion),
                                                          platform::MsgButtons::OkCancel, platform::MsgIcon::Question});
        // Anything but OK, closing the question included, counts as no and returns to the chooser.
        if (answer != platform::MsgResult::Ok) return;
    }
    accept();
}

bool DictSourceStore::exists(const std::string& name) { return dict_.FindFMFile(name); }

std::optional<std::string> DictSourceStore::load(const std::string& name) { return dict_.LoadFromFM(name); }

bool DictSourceStore::save(const std::string& name, const std::string& type, std::string_view bytes) {
    return dict_.SaveToFM(name, type, bytes);
}

std::string DictSourceStore::chooseLoad(const std::string& type, const std::string& caption) {
    // Loading needs the manager itself as well as an open store, because the shared load routine
    // works on the manager directly.
    if (!dict_.manager() || !dict_.storeOpen()) return {};
    TFMgrFrm dialog(false, parent_);
    if (hook_) {
        auto hook = hook_;
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    return data::GetLoadFromFileName(*dict_.manager(), dialog, type, caption);
}

std::string DictSourceStore::chooseSave(const std::string& proposed, const std::string& type, const std::string& caption) {
    if (!dict_.storeOpen()) return {};
    // Upper-cased once here, so the label, the list of entries, the overwrite check and the added
    // extension all use the same spelling.
    const std::string t = platform::cp1252ToUpper(type);
    TFMgrFrm dialog(true, parent_);
    if (hook_) {
        auto hook = hook_;
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    // The proposal without its directory: store entries have none.
    const auto cut = proposed.find_last_of(":\\/");
    // "C:\SRC\MENU.SRC" is offered as "MENU.SRC"; a proposal with no colon or slash is offered
    // whole.
    const std::string offered = cut == std::string::npos ? proposed : proposed.substr(cut + 1);
    const auto chosen = dialog.runSave(caption.empty() ? std::string("Save To File Manager") : caption,
                                       "Existing " + t + " files:", dict_.saveChoices(t), offered, t);
    // Cancel and a blank name both reach the caller as an empty string.
    if (!chosen) return {};
    std::string name = trimmed(*chosen);
    if (!name.empty() && core::ExtractFileExtOnly(name).empty()) name += "." + t;
    return name;
}

}  // namespace qv::ui::dev
