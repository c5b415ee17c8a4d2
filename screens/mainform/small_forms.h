#pragma once
// The logon form ("Log onto server") and the self-closing message form: Qt dialogs over the
// plain controllers that hold their rules.

#include "core/startform/logon.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;

namespace qv::ui {

class TFLogon final : public QDialog {
public:
    TFLogon(core::RunTimeSettings& settings, core::LogonController::Connect connect, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void finishWith(core::LogonController::Outcome outcome);
    core::LogonController logon_;
    QLineEdit* server_;
    QLineEdit* user_;
    QLineEdit* password_;
};

class TMsgAutoForm final : public QDialog, private core::AutoCloseTimer {
public:
    TMsgAutoForm(const std::string& text, const std::string& caption, int seconds, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* e) override;

private:
    void start(std::chrono::milliseconds interval) override { timer_.start(static_cast<int>(interval.count())); }
    void stop() override { timer_.stop(); }
    core::MsgAutoController auto_;
    QTimer timer_;
    QLabel* label_;
    int seconds_;
};

}  // namespace qv::ui
