/*
 * Builds the Find dialog and the Replace dialog from one class and leaves the searching to the
 * functions passed in as FindActions. A button calls its action, the action reads text(),
 * replacement() and options() back at that moment, and the message it returns goes to the outcome
 * label. An empty message stands for success. The replacement field and its two buttons exist just
 * in the Replace form and are null otherwise.
 */
#include "developer/editor/find_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv::ui::dev {

TFindDialog::TFindDialog(Kind kind, const QString& text, SearchOptions options, FindActions actions, QWidget* parent)
    : QDialog(parent), kind_(kind), actions_(std::move(actions)) {
    const bool replacing = kind == Kind::Replace;
    setObjectName(replacing ? "ReplaceDialog" : "FindDialog");
    setWindowTitle(replacing ? "Replace" : "Find");
    auto* fields = new QFormLayout;
    find_ = new QLineEdit(text, this);
    // The seeded text starts out selected, so typing replaces it and Enter searches for it as it
    // stands.
    find_->selectAll();
    fields->addRow("Text to find:", find_);
    if (replacing) {
        replace_ = new QLineEdit(this);
        fields->addRow("Replace with:", replace_);
    }
    matchCase_ = new QCheckBox("Match &case", this);
    matchCase_->setChecked(options.matchCase);
    wholeWord_ = new QCheckBox("&Whole words only", this);
    wholeWord_->setChecked(options.wholeWord);
    auto* direction = new QGroupBox("Direction", this);
    auto* forward = new QRadioButton("&Forward", direction);
    backward_ = new QRadioButton("&Backward", direction);
    (options.forward ? forward : backward_)->setChecked(true);
    auto* directionLayout = new QVBoxLayout(direction);
    directionLayout->addWidget(forward);
    directionLayout->addWidget(backward_);
    auto* checks = new QVBoxLayout;
    checks->addWidget(matchCase_);
    checks->addWidget(wholeWord_);
    checks->addStretch(1);
    auto* optionRow = new QHBoxLayout;
    optionRow->addLayout(checks);
    optionRow->addWidget(direction);

    auto* buttons = new QVBoxLayout;
    findNext_ = new QPushButton(replacing ? "Find &Next" : "&Find", this);
    findNext_->setDefault(true);
    buttons->addWidget(findNext_);
    if (replacing) {
        replaceOne_ = new QPushButton("&Replace", this);
        replaceAll_ = new QPushButton("Replace &All", this);
        buttons->addWidget(replaceOne_);
        buttons->addWidget(replaceAll_);
    }
    auto* cancel = new QPushButton(replacing ? "Close" : "Cancel", this);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    outcome_ = new QLabel(this);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(optionRow);
    left->addWidget(outcome_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Common path of the action buttons: with no search text or no action set, nothing is called
    // and the last outcome stays on show. The slots below capture this lambda by value because it
    // is a local of the constructor.
    auto run = [this](const std::function<QString()>& action) {
        if (find_->text().isEmpty() || !action) return;
        report(action());
    };
    connect(findNext_, &QPushButton::clicked, this, [this, run, replacing] {
        run(actions_.findNext);
        // Find is done once it has found; Replace stays for the next step.
        if (!replacing && outcome_->text().isEmpty()) accept();
    });
    // The two buttons are null in the Find form, so they can be connected just here.
    if (replacing) {
        connect(replaceOne_, &QPushButton::clicked, this, [this, run] { run(actions_.replace); });
        connect(replaceAll_, &QPushButton::clicked, this, [this, run] { run(actions_.replaceAll); });
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    find_->setFocus();
}

QString TFindDialog::text() const { return find_->text(); }
// Gives a null string in the Find form, which has no replacement field.
QString TFindDialog::replacement() const { return replace_ ? replace_->text() : QString(); }

SearchOptions TFindDialog::options() const {
    // The order must match the fields of SearchOptions: case, whole words, forward. Forward is
    // read as "Backward is off", since the two radio buttons share a group and exclude each other.
    return {matchCase_->isChecked(), wholeWord_->isChecked(), !backward_->isChecked()};
}

void TFindDialog::report(const QString& message) { outcome_->setText(message); }

}  // namespace qv::ui::dev
