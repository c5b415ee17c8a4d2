/*
 * Edits a set of code templates in memory and writes the whole set back to the template file. The
 * constructor loads nothing: activate() fills templates_ and the list, choose() copies one entry
 * into the fields, and Update and Delete change templates_ and write it. The list rows and
 * templates_ run in parallel with chosen_ as the index into both, so a change to one needs the
 * same change to the other. saved_ follows templates_ on load and after a successful write.
 */
#include "developer/editor/code_form.h"

#include "developer/editor/template_menu.h"
#include "launcher/devloc/dev_location.h"
#include "platform/codepage/codepage.h"
#include "platform/files/whole_file.h"
#include "platform/host.h"

#include <Qsci/qsciscintilla.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv::ui::dev {
namespace {
// Template strings are held in code page 1252 and widget text in Unicode, so text crosses between
// them through this pair.
QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
std::string ansi(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }
}  // namespace

TCodeForm::TCodeForm(std::string settingsDir, std::string exeDir, std::function<void()> changed, QWidget* parent)
    : QDialog(parent), settingsDir_(std::move(settingsDir)), exeDir_(std::move(exeDir)), changed_(std::move(changed)) {
    setObjectName("CodeForm");
    setWindowTitle("Edit Code Templates");
    list_ = new QListWidget(this);
    name_ = new QLineEdit(this);
    description_ = new QLineEdit(this);
    code_ = new QPlainTextEdit(this);
    testing_ = new QsciScintilla(this);
    testing_->setObjectName("CodeTestingArea");
    testing_->setUtf8(true);
    auto* tryKey = new QShortcut(QKeySequence("Ctrl+J"), testing_);
    // Limits the key to the testing area's own focus; Ctrl+J in the name or code field starts no
    // trial.
    tryKey->setContext(Qt::WidgetShortcut);
    connect(tryKey, &QShortcut::activated, this, [this] { tryTemplate(); });
    auto* insert = new QPushButton("&Insert", this);
    auto* remove = new QPushButton("&Delete", this);
    auto* update = new QPushButton("&Update", this);
    auto* exitButton = new QPushButton("&Exit", this);
    auto* form = new QFormLayout;
    form->addRow("Template Description", description_);
    form->addRow("Template Name", name_);
    form->addRow("Template Code", code_);
    auto* buttons = new QHBoxLayout;
    for (auto* b : {insert, remove, update, exitButton}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Code Templates:", this));
    layout->addWidget(list_);
    layout->addLayout(form);
    layout->addWidget(new QLabel("Code Testing Area", this));
    layout->addWidget(testing_);
    layout->addLayout(buttons);
    // This also fires when code moves the row, so rebuildList() and pressInsert() block the list's
    // signals around their changes.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { choose(row); });
    connect(insert, &QPushButton::clicked, this, [this] { pressInsert(); });
    connect(remove, &QPushButton::clicked, this, [this] { pressDelete(); });
    connect(update, &QPushButton::clicked, this, [this] { pressUpdate(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Names the settings directory even when activate() read the templates from exeDir_, so the first
// write after that creates the user's own copy.
std::filesystem::path TCodeForm::file() const {
    return std::filesystem::path(settingsDir_) / kTemplateFile;
}

void TCodeForm::activate() {
    templates_.clear();
    saved_.clear();
    testing_->clear();
    chosen_ = -1;
    bool found = false;
    // The first file that can be read wins and ends the loop; the two sets are not merged.
    for (const auto& dir : {settingsDir_, exeDir_}) {
        if (const auto f = devloc::findNoCase(dir, kTemplateFile))
            if (const auto bytes = platform::readWholeFile(*f)) {
                templates_ = parseTemplates(*bytes);
                saved_ = templates_;
                found = true;
                break;
            }
    }
    if (!found)
        platform::host().showMessage({"", std::string(kTemplateFile) + " not found in " + settingsDir_,
                                      platform::MsgButtons::Ok, platform::MsgIcon::Information});
    rebuildList();
}

void TCodeForm::rebuildList() {
    const QSignalBlocker block(list_);
    list_->clear();
    for (const auto& t : templates_) list_->addItem(qt(t.description));
}

void TCodeForm::choose(int index) {
    if (index < 0 || index >= static_cast<int>(templates_.size())) {
        chosen_ = -1;
        name_->clear();
        description_->clear();
        code_->clear();
        return;
    }
    chosen_ = index;
    const auto& t = templates_[static_cast<std::size_t>(index)];
    name_->setText(qt(t.name));
    description_->setText(qt(t.description));
    QStringList lines;
    for (const auto& l : t.code) lines << qt(l);
    code_->setPlainText(lines.join('\n'));
}

void TCodeForm::pressInsert() {
    const CodeTemplate fresh{"New Template", "New Template", {}};
    // The new entry goes in front of the chosen one: with row 2 chosen it becomes row 2 and the
    // old entry row 3. With nothing chosen it is added just when the set is empty, at row 0.
    int at = -1;
    if (chosen_ >= 0) at = chosen_;
    else if (templates_.empty()) at = 0;
    if (at < 0) return;
    templates_.insert(templates_.begin() + at, fresh);
    {
        const QSignalBlocker block(list_);
        list_->insertItem(at, "New Template");
        list_->setCurrentRow(at);
    }
    // The new entry is the chosen one, ready for its Update. Inserting alone writes nothing:
    // the file changes with Update or Delete.
    choose(at);
}

void TCodeForm::tryTemplate() {
    const int chosen = chooseTemplateAtCaret(*testing_, saved_);
    if (chosen >= 0) insertTemplateAt(*testing_, saved_[static_cast<std::size_t>(chosen)], "\n");
}

void TCodeForm::pressDelete() {
    if (chosen_ < 0) return;
    templates_.erase(templates_.begin() + chosen_);
    // The index must be dropped before the rebuild, since after the erase it would name the
    // following entry or none.
    choose(-1);
    rebuildList();
    write();
}

void TCodeForm::pressUpdate() {
    if (chosen_ < 0) return;
    auto& t = templates_[static_cast<std::size_t>(chosen_)];
    t.name = ansi(name_->text());
    t.description = ansi(description_->text());
    t.code.clear();
    // An empty field still gives one empty line, and a trailing line break gives an empty last
    // line: "a\nb\n" is stored as three.
    for (const auto& line : code_->toPlainText().split('\n')) t.code.push_back(ansi(line));
    list_->item(chosen_)->setText(description_->text());
    write();
}

void TCodeForm::write() {
    // On failure templates_ keeps the edit while saved_ and the callback are left alone, so
    // another Update can try the write again.
    if (const auto saved = saveTemplates(file(), templates_); !saved) {
        platform::host().showMessage({"", "Unable to write " + file().string() + ": " + saved.error(),
                                      platform::MsgButtons::Ok, platform::MsgIcon::Error});
        return;
    }
    saved_ = templates_;
    if (changed_) changed_();
}

}  // namespace qv::ui::dev
