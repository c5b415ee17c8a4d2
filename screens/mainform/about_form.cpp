/*
 * Builds a small modal box that shows the application title in bold, the release text and a date
 * above an OK button. Everything is set up in the constructor, and the parent-child links let Qt
 * free the widgets with the dialog.
 */
#include "screens/mainform/about_form.h"

#include "core/startup/startup_texts.h"
#include "screens/mainform/main_form_texts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace qv::ui {

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutForm");
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // The texts are string views, so the length is passed along with the pointer instead of
    // relying on a terminating zero.
    auto* title = new QLabel(QString::fromLatin1(core::startup_text::kApplicationTitle.data(),
                                                 static_cast<int>(core::startup_text::kApplicationTitle.size())), this);
    title->setObjectName("ProductName");
    QFont big = title->font();
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    auto* release = new QLabel(QString::fromLatin1(main_form_text::kRelease.data(),
                                                   static_cast<int>(main_form_text::kRelease.size())), this);
    release->setObjectName("Version");
    layout->addWidget(release);
    // The compiler fills in the day this source file was compiled, so the date moves only when
    // this file is built again.
    auto* date = new QLabel(QStringLiteral(__DATE__), this);
    date->setObjectName("ReleaseDate");
    layout->addWidget(date);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace qv::ui
