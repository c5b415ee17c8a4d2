/*
 * Provides two dialogs that leave their decisions to helper objects. The logon form passes its
 * fields to logon_ and closes according to the outcome it gets back. The message form tells auto_
 * about activation, the timer and the OK button, and closes itself after either of the last two.
 */
#include "screens/mainform/small_forms.h"

#include "platform/codepage/codepage.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
// The program's texts are in code page 1252 and Qt's are Unicode, so text is converted by this
// function on the way in and by cp on the way out.
QString qs(std::string_view cp1252) { return QString::fromStdString(platform::cp1252ToUtf8(cp1252)); }
std::string cp(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }
}  // namespace

TFLogon::TFLogon(core::RunTimeSettings& settings, core::LogonController::Connect connection, QWidget* parent)
    : QDialog(parent), logon_(settings, std::move(connection)) {
    setWindowTitle(qs(core::kLogonCaption));
    auto* form = new QFormLayout;
    server_ = new QLineEdit(this);
    user_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Server Name:"), server_);
    form->addRow(QStringLiteral("User Name:"), user_);
    form->addRow(QStringLiteral("Password"), password_);
    auto* logonButton = new QPushButton(QStringLiteral("Logon"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(logonButton);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    // The controller supplies the starting values, so this has to come after the edit fields are
    // created.
    const auto fields = logon_.onActivate();
    server_->setText(qs(fields.server));
    user_->setText(qs(fields.user));
    password_->setText(qs(fields.password.reveal()));
    connect(logonButton, &QPushButton::clicked, this, [this] {
        finishWith(logon_.onLogon({cp(server_->text()), cp(user_->text()), core::SecretText(cp(password_->text()))}));
    });
    connect(cancel, &QPushButton::clicked, this, [this] { finishWith(logon_.onCancel()); });
}

void TFLogon::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The controller may already have an outcome when the form shows. Closing is put off to the
    // next turn of the event loop so that the dialog is not ended inside its own show event, and
    // the timer call is dropped if the dialog is destroyed first.
    const auto outcome = logon_.onShow();
    if (outcome != core::LogonController::Outcome::Pending)
        QTimer::singleShot(0, this, [this, outcome] { finishWith(outcome); });
}

// Only Ok and Cancel end the dialog. Pending leaves it open with its fields unchanged, so the user
// can try again.
void TFLogon::finishWith(core::LogonController::Outcome outcome) {
    if (outcome == core::LogonController::Outcome::Ok) accept();
    else if (outcome == core::LogonController::Outcome::Cancel) reject();
}

TMsgAutoForm::TMsgAutoForm(const std::string& text, const std::string& caption, int seconds, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      auto_(*this), seconds_(seconds) {
    setWindowTitle(qs(caption));
    label_ = new QLabel(qs(text), this);
    label_->setWordWrap(true);
    // The size is in pixels, so the text does not grow with the screen's point scaling.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    label_->setFont(f);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* all = new QVBoxLayout(this);
    all->addWidget(label_);
    all->addWidget(ok, 0, Qt::AlignHCenter);
    timer_.setSingleShot(false);
    // On both ways out auto_ is told before the window closes.
    connect(&timer_, &QTimer::timeout, this, [this] {
        auto_.onTimer();
        close();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        auto_.onOk();
        close();
    });
}

void TMsgAutoForm::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // Qt sends this event when activation is lost as well as gained, so the second test lets only
    // the gain through. Each time the window becomes active again, auto_ gets the seconds anew.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) auto_.onActivate(seconds_);
}

}  // namespace qv::ui
