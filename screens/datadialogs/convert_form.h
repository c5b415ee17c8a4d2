#pragma once
// TCnvtForm, the progress window of a conversion or restructure, behind the xBase functions'
// progress callback.

#include "library/functions/xbasefiles/xbase_file_functions.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace qv::ui {

class TCnvtForm final : public QDialog {
public:
    explicit TCnvtForm(QWidget* parent = nullptr);

    void start(std::string_view caption, std::string_view fileName, std::int64_t total);
    void step(std::int64_t recordNumber);

    QLabel* lblFileName;
    QLabel* lblRecNum;
    QLabel* lblRecNo;
    QProgressBar* ProgressBar1;

private:
    std::int64_t total_ = 0;
    std::int64_t shownStep_ = -1;
};

// The window of each conversion, made while there is a Qt application; without one (a batch
// run without forms) there is no window.
class QtConversionProgress final : public lang::ConversionProgress {
public:
    QtConversionProgress();
    ~QtConversionProgress() override;
    void begin(std::string_view caption, std::string_view fileName, std::int64_t total) override;
    void advance(std::int64_t recordNumber) override;
    void end() override;

    // Sees the window as it is just before it goes (tests look at what it showed last).
    void setEndObserver(std::function<void(const TCnvtForm&)> observer) { observer_ = std::move(observer); }

private:
    std::unique_ptr<TCnvtForm> form_;
    std::function<void(const TCnvtForm&)> observer_;
};

// The run time's data windows: the chooser and the progress window, installed and taken out.
void installDataDialogs();
void uninstallDataDialogs();
QtConversionProgress& conversionProgressWindow();

}  // namespace qv::ui
