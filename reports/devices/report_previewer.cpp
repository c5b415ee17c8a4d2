/*
 * Shows the pages of a source one at a time, with zoom, search, page buttons and printing.
 * Buttons, keys and search go through showPage, and zoom changes through setZoom; both store the
 * new state, call rescale to fetch the page, work out the scale and hand page and mark to the
 * view, then updateControls to bring the widgets in line. The state is the current page, the zoom
 * and the last match as page and command index. Scales are pixels per thousandth of a millimetre.
 */
#include "reports/devices/report_previewer.h"

#include "reports/devices/page_painter.h"
#include "reports/devices/qt_conversions.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qv::reports {

// The current page at the preview's scale, with the last search match marked.
class PageView final : public QWidget {
public:
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself.
    explicit PageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    // Keeps its own copy of the page for later repaints. An A4 page of 210000 by 297000 units at
    // scale 0.004 makes a view of 840 by 1188 pixels; without a page the old size stays and the
    // view is painted white.
    void show(std::optional<Page> page, double scale, std::optional<QRectF> mark) {
        page_ = std::move(page);
        scale_ = scale;
        mark_ = mark;
        if (page_)
            setFixedSize(std::max(1, static_cast<int>(static_cast<double>(page_->width) * scale_)),
                         std::max(1, static_cast<int>(static_cast<double>(page_->height) * scale_)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!page_) return;
        paintPage(p, *page_, scale_);
        if (mark_) {
            // The mark is in page units, so the painter is scaled for it; the partly transparent
            // fill lets the text show through.
            p.scale(scale_, scale_);
            p.fillRect(*mark_, QColor(255, 230, 0, 90));
        }
    }

private:
    std::optional<Page> page_;
    double scale_ = 1;
    std::optional<QRectF> mark_;
};

namespace {

constexpr int kMargin = 12;  // pixels around the page in the whole-page and page-width zooms

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog push buttons are auto-default, and Enter in the search field would also press
    // one of them.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Keeps a reference to the pages, so the source must outlive the dialog. The widgets are made
// first, then connected, and the zoom and first page come last because rescale and updateControls
// use the finished widgets.
ReportPreviewer::ReportPreviewer(const PageSource& pages, PreviewOptions options, QWidget* parent)
    : QDialog(parent), pages_(pages), options_(std::move(options)), zoom_(options_.zoom) {
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(options_.caption.isEmpty() ? QStringLiteral("Print Preview") : options_.caption);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);

    first_ = button(QStringLiteral("|<"), "firstPage", this);
    previous_ = button(QStringLiteral("<"), "previousPage", this);
    pageNumber_ = new QSpinBox(this);
    pageNumber_->setObjectName(QStringLiteral("pageNumber"));
    pageNumber_->setRange(1, std::max(1, pages_.pageCount()));
    pageOf_ = new QLabel(this);
    pageOf_->setObjectName(QStringLiteral("pageOf"));
    next_ = button(QStringLiteral(">"), "nextPage", this);
    last_ = button(QStringLiteral(">|"), "lastPage", this);
    zoomKind_ = new QComboBox(this);
    zoomKind_->setObjectName(QStringLiteral("zoomKind"));
    zoomKind_->addItems({QStringLiteral("Whole page"), QStringLiteral("Page width"), QStringLiteral("100 %"),
                         QStringLiteral("Percentage")});
    zoomPercent_ = new QSpinBox(this);
    zoomPercent_->setObjectName(QStringLiteral("zoomPercent"));
    zoomPercent_->setRange(kMinZoomPercent, kMaxZoomPercent);
    zoomPercent_->setSuffix(QStringLiteral(" %"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("searchText"));
    search_->setPlaceholderText(QStringLiteral("Search text"));
    findNext_ = button(QStringLiteral("Find"), "findNext", this);
    print_ = button(QStringLiteral("Print..."), "print", this);
    auto* close = button(QStringLiteral("Close"), "close", this);
    for (QWidget* w : std::initializer_list<QWidget*>{first_, previous_, pageNumber_, pageOf_, next_, last_, zoomKind_,
                                                       zoomPercent_, search_, findNext_, print_, close})
        bar->addWidget(w);
    bar->addStretch();

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    layout->addWidget(status_);

    connect(first_, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(previous_, &QPushButton::clicked, this, [this] { showPage(current_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(current_ + 1); });
    connect(last_, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(pageNumber_, &QSpinBox::valueChanged, this, [this](int n) {
        if (n - 1 != current_) showPage(n - 1);
    });
    // This signal comes only from the user's choice. The row number is cast to ZoomKind, so the
    // items must stay in the enum's order.
    connect(zoomKind_, &QComboBox::activated, this,
            [this](int kind) { setZoom({static_cast<ZoomKind>(kind), zoomPercent_->value()}); });
    // Editing the number switches to the percentage zoom, whichever kind was set.
    connect(zoomPercent_, &QSpinBox::valueChanged, this, [this](int percent) {
        if (zoom_.kind != ZoomKind::Percent || zoom_.percent != percent) setZoom({ZoomKind::Percent, percent});
    });
    connect(findNext_, &QPushButton::clicked, this, [this] { find(search_->text()); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { find(search_->text()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    print_->setEnabled(static_cast<bool>(options_.print));
    connect(print_, &QPushButton::clicked, this, [this] {
        auto printed = options_.print(pages_, this);
        status_->setText(printed ? QString() : qtText(printed.error()));
    });

    resize(900, 700);
    setZoom(zoom_);
    showPage(0);
}

ReportPreviewer::~ReportPreviewer() = default;

int ReportPreviewer::pageCount() const { return pages_.pageCount(); }
QWidget* ReportPreviewer::pageView() const { return view_; }
QString ReportPreviewer::status() const { return status_->text(); }

// Clamps the index, so with 5 pages a step to 5 stays on 4 and a step to -1 stays on 0. With no
// pages it does nothing.
void ReportPreviewer::showPage(int index) {
    if (pageCount() == 0) return;
    index = std::clamp(index, 0, pageCount() - 1);
    const bool moved = index != current_;
    current_ = index;
    // The mark survives only on the match's own page; leaving that page forgets the command, and a
    // later search there starts at its first text.
    if (moved) matchCommand_ = matchPage_ == current_ ? matchCommand_ : -1;
    rescale();
    updateControls();
    if (moved) {
        scroll_->verticalScrollBar()->setValue(0);
        scroll_->horizontalScrollBar()->setValue(0);
    }
}

void ReportPreviewer::setZoom(ZoomSetting zoom) {
    zoom.percent = std::clamp(zoom.percent, kMinZoomPercent, kMaxZoomPercent);
    zoom_ = zoom;
    rescale();
    updateControls();
}

// At 96 dpi the actual scale is 96 / 25400, about 0.00378 pixels per unit, which makes an A4 width
// 793 pixels. The fitted zooms divide the viewport less its margins by the page: 864 by 624 pixels
// of room give an upright A4 page min(0.00411, 0.00210), so its height decides. A page that cannot
// be read takes the document's paper size and puts its error in the status line.
void ReportPreviewer::rescale() {
    auto page = pages_.page(current_);
    status_->setText(page ? QString() : qtText(page.error()));
    const double w = page ? static_cast<double>(page->width) : static_cast<double>(pages_.document().paperWidth);
    const double h = page ? static_cast<double>(page->height) : static_cast<double>(pages_.document().paperHeight);
    const double actual = logicalDpiX() / 25400.0;
    const QSize room = scroll_->viewport()->size() - QSize(2 * kMargin, 2 * kMargin);
    switch (zoom_.kind) {
        case ZoomKind::WholePage: scale_ = std::min(room.width() / w, room.height() / h); break;
        case ZoomKind::PageWidth: scale_ = room.width() / w; break;
        case ZoomKind::Actual: scale_ = actual; break;
        case ZoomKind::Percent: scale_ = actual * zoom_.percent / 100.0; break;
    }
    // A viewport narrower than its margins gives a negative scale; the negated test also catches
    // NaN.
    if (!(scale_ > 0)) scale_ = actual / 100;
    std::optional<QRectF> mark;
    if (page && matchPage_ == current_ && matchCommand_ >= 0 &&
        matchCommand_ < static_cast<int>(page->commands.size()))
        if (const auto* t = std::get_if<TextCommand>(&page->commands[static_cast<std::size_t>(matchCommand_)]))
            mark = QRectF(t->box.left, t->box.top, t->box.width, t->box.height);
    view_->show(page ? std::optional<Page>(std::move(page).value()) : std::nullopt, scale_, mark);
}

void ReportPreviewer::updateControls() {
    const int n = pageCount();
    first_->setEnabled(current_ > 0);
    previous_->setEnabled(current_ > 0);
    next_->setEnabled(current_ + 1 < n);
    last_->setEnabled(current_ + 1 < n);
    // Setting values here would otherwise run the handlers, and the percentage one would turn a
    // fitted zoom into Percent.
    const QSignalBlocker b1(pageNumber_), b2(zoomKind_), b3(zoomPercent_);
    pageNumber_->setValue(current_ + 1);
    pageOf_->setText(QStringLiteral("of %1").arg(n));
    zoomKind_->setCurrentIndex(static_cast<int>(zoom_.kind));
    // Turns the fitted scale back into a percentage: 0.0021 at 96 dpi gives 55.56, shown as 56.
    // This reads scale_, so rescale has to run before.
    zoomPercent_->setValue(zoom_.kind == ZoomKind::Percent ? zoom_.percent
                                                           : std::clamp(static_cast<int>(scale_ * 25400.0 * 100 / logicalDpiX() + 0.5),
                                                                        kMinZoomPercent, kMaxZoomPercent));
}

bool ReportPreviewer::find(const QString& text) {
    if (text.isEmpty() || pageCount() == 0) return false;
    // From the command after the last match on this page (else its first), on through the
    // last page and round again to this one.
    const int startCommand = matchPage_ == current_ ? matchCommand_ + 1 : 0;
    // One step more than there are pages, to cover the start page's texts before the starting
    // point. With 3 pages and a match at command 4 of page 1, the order is page 1 from 5, page 2,
    // page 0, then page 1 from 0, where the same match can be found again.
    for (int step = 0; step <= pageCount(); ++step) {
        const int index = (current_ + step) % pageCount();
        auto page = pages_.page(index);
        if (!page) continue;
        const int from = step == 0 ? startCommand : 0;
        for (int i = from; i < static_cast<int>(page->commands.size()); ++i) {
            const auto* t = std::get_if<TextCommand>(&page->commands[static_cast<std::size_t>(i)]);
            if (!t) continue;
            QString joined;
            // The line feed keeps the words of neighbouring lines apart, so a phrase is found only
            // within one line.
            for (const auto& line : t->lines) joined += qtText(line) + QLatin1Char('\n');
            if (joined.contains(text, Qt::CaseInsensitive)) {
                matchPage_ = index;
                matchCommand_ = i;
                status_->clear();
                current_ = -1;  // always redraw, with the mark
                showPage(index);
                return true;
            }
        }
    }
    status_->setText(QStringLiteral("Not found: %1").arg(text));
    return false;
}

// QDialog's accept() and reject() both end here, so the zoom is saved whichever way the dialog is
// closed.
void ReportPreviewer::done(int result) {
    if (options_.rememberZoom) saveZoomSetting(zoom_);
    QDialog::done(result);
}

// Sees only keys the focused widget has not used. Home and End change the page only with Ctrl and
// otherwise go on to QDialog.
void ReportPreviewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageDown: showPage(current_ + 1); return;
        case Qt::Key_PageUp: showPage(current_ - 1); return;
        case Qt::Key_Home:
            if (event->modifiers() & Qt::ControlModifier) {
                showPage(0);
                return;
            }
            break;
        case Qt::Key_End:
            if (event->modifiers() & Qt::ControlModifier) {
                showPage(pageCount() - 1);
                return;
            }
            break;
        default: break;
    }
    QDialog::keyPressEvent(event);
}

bool ReportPreviewer::eventFilter(QObject* watched, QEvent* event) {
    // Only these two zooms depend on the viewport's size, so the others need no new scale.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        (zoom_.kind == ZoomKind::WholePage || zoom_.kind == ZoomKind::PageWidth))
        rescale();
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv::reports
