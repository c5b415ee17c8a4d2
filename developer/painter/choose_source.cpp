/*
 * Lists the given page names in upper case in a combo box and hands back the entry picked. A
 * caller constructs the dialog, runs exec() and reads chosen() only on an accepted result, because
 * the combo box still has a current entry after Cancel. Help shows a message and leaves the dialog
 * open.
 */
#include "developer/painter/choose_source.h"

#include "developer/painter/painter_tables.h"
#include "developer/painter/screen_page.h"
#include "platform/host.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui::dev {

namespace text = painter_text;

// empty_ is fixed here from the list passed in, and exec() goes by it before any window appears.
TCSFForm::TCSFForm(const std::vector<std::string>& pages, QWidget* parent) : QDialog(parent), empty_(pages.empty()) {
    setObjectName("CSFForm");
    setWindowTitle(text::kChooseSource);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Choose the source file here:", this));
    list_ = new QComboBox(this);
    list_->setObjectName("cbSFName");
    // chosen() returns this upper-case form, so finding the page again by it must ignore case.
    for (const std::string& p : pages) list_->addItem(painterQt(upperText(p)));
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    auto* help = new QPushButton("Help", this);
    help->setObjectName("btnHelp");
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { pressHelp(); });
}

std::string TCSFForm::chosen() const { return painterAnsi(list_->currentText()); }

void TCSFForm::pressHelp() {
    platform::host().showMessage({"", text::kChooseSourceHelp, platform::MsgButtons::Ok, platform::MsgIcon::None});
}

int TCSFForm::exec() {
    // Nothing to choose from: the message, and the dialog ends as cancelled.
    if (empty_) {
        platform::host().showMessage({"", text::kNoSourcesLoaded, platform::MsgButtons::Ok, platform::MsgIcon::None});
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

}  // namespace qv::ui::dev
