/*
 * Shows the progress of a file conversion in a small window and connects the data dialogs to the
 * code that calls them. A conversion calls begin, then advance with record numbers, then end;
 * QtConversionProgress makes a fresh TCnvtForm for each run and forwards to it. Without a
 * QApplication no form is made, and advance and end then do nothing.
 */
#include "screens/datadialogs/convert_form.h"

#include "data/store/store_chooser.h"
#include "platform/codepage/codepage.h"
#include "screens/datadialogs/file_mgr_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>

namespace qv::ui {

namespace {

QString qs(std::string_view cp1252) { return QString::fromStdString(platform::cp1252ToUtf8(cp1252)); }

// The bar holds an int; a larger total is shown in proportion.
int barValue(std::int64_t n, std::int64_t total) {
    // Totals up to this pass unchanged. Above it the count is scaled: 1,000,000,000 of
    // 4,000,000,000 records gives 250,000,000 on the bar.
    constexpr std::int64_t kMost = 1'000'000'000;
    if (total <= kMost) return static_cast<int>(std::clamp<std::int64_t>(n, 0, total));
    return static_cast<int>(std::clamp<std::int64_t>(n, 0, total) * kMost / total);
}

}  // namespace

TCnvtForm::TCnvtForm(QWidget* parent) : QDialog(parent) {
    setObjectName("CnvtForm");
    setWindowTitle("Btrieve to DBF Conversion");
    auto* grid = new QGridLayout(this);
    const char* captions[] = {"File Name:", "Total Number Records:", "Record Number:"};
    // Addresses of the label members, in the order of the captions: lblRecNum shows the total,
    // lblRecNo the current record.
    QLabel** values[] = {&lblFileName, &lblRecNum, &lblRecNo};
    const char* names[] = {"lblFileName", "lblRecNum", "lblRecNo"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(captions[i], this), i, 0);
        *values[i] = new QLabel(this);
        (*values[i])->setObjectName(names[i]);
        grid->addWidget(*values[i], i, 1);
    }
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    grid->addWidget(ProgressBar1, 3, 0, 1, 2);
    setMinimumWidth(360);
}

void TCnvtForm::start(std::string_view caption, std::string_view fileName, std::int64_t total) {
    total_ = std::max<std::int64_t>(total, 0);
    // No count from 0 up gives step -1, so the first call of step paints.
    shownStep_ = -1;
    setWindowTitle(qs(caption));
    lblFileName->setText(qs(fileName));
    lblRecNum->setText(QString::number(total_));
    lblRecNo->setText("0");
    ProgressBar1->setRange(0, barValue(total_, total_));
    ProgressBar1->setValue(0);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Paints at once; show alone leaves the painting to the event loop, which need not run during
    // the conversion.
    repaint();
}

void TCnvtForm::step(std::int64_t recordNumber) {
    lblRecNo->setText(QString::number(recordNumber));
    ProgressBar1->setValue(barValue(recordNumber, total_));
    // Painting every record of a large file would cost more than the conversion: the window
    // is painted at each of 200 steps of the bar and at the last record.
    const std::int64_t at = total_ > 0 ? recordNumber * 200 / total_ : recordNumber;
    // With 1000 records, records 1 to 4 share step 0 and record 5 starts step 1. Without a known
    // total each new number is its own step.
    if (at != shownStep_ || recordNumber == total_) {
        shownStep_ = at;
        repaint();
    }
}

QtConversionProgress::QtConversionProgress() = default;
QtConversionProgress::~QtConversionProgress() = default;

void QtConversionProgress::begin(std::string_view caption, std::string_view fileName, std::int64_t total) {
    form_.reset();
    if (!QApplication::instance()) return;
    form_ = std::make_unique<TCnvtForm>(QApplication::activeWindow());
    form_->start(caption, fileName, total);
}

void QtConversionProgress::advance(std::int64_t recordNumber) {
    if (form_) form_->step(recordNumber);
}

void QtConversionProgress::end() {
    // The observer runs first, while the form still exists.
    if (form_ && observer_) observer_(*form_);
    form_.reset();
}

QtConversionProgress& conversionProgressWindow() {
    static QtConversionProgress window;
    return window;
}

void installDataDialogs() {
    // Static, because the store is given a bare pointer that must outlive this call.
    static QtFMgrDialog chooser;
    data::setFileMgrDialog(&chooser);
    lang::setConversionProgress(&conversionProgressWindow());
}

void uninstallDataDialogs() {
    data::setFileMgrDialog(nullptr);
    lang::setConversionProgress(nullptr);
    // Closes a window still open now, rather than when the static object is destroyed at process
    // exit.
    conversionProgressWindow().end();
}

}  // namespace qv::ui
