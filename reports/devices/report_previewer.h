#pragma once
// The screen preview: one page at a time drawn by the page painter, zoomed to the whole
// page, the page width, 100 % or a percentage; first, previous, next and last page, a page
// number to go to, text search, and printing from the preview.

#include "platform/result.h"
#include "reports/devices/page_source.h"
#include "reports/devices/zoom_memory.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace qv::reports {

class PageView;

struct PreviewOptions {
    QString caption;
    ZoomSetting zoom;            // the zoom the preview opens with
    bool rememberZoom = false;   // write the zoom back to the zoom memory on closing
    // "Print": the pages to a printer; empty leaves the button disabled.
    std::function<platform::Result<void>(const PageSource&, QWidget* parent)> print;
};

class ReportPreviewer final : public QDialog {
public:
    ReportPreviewer(const PageSource& pages, PreviewOptions options, QWidget* parent = nullptr);
    ~ReportPreviewer() override;

    int pageCount() const;
    int currentPage() const { return current_; }  // from 0
    void showPage(int index);
    ZoomSetting zoom() const { return zoom_; }
    void setZoom(ZoomSetting zoom);
    // Device pixels of the view per thousandth of a millimetre.
    double pixelsPerCoord() const { return scale_; }
    QWidget* pageView() const;
    // The next page text holding `text` (case-insensitive), from after the last match on.
    bool find(const QString& text);
    QString status() const;

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rescale();
    void updateControls();

    const PageSource& pages_;
    PreviewOptions options_;
    ZoomSetting zoom_;
    int current_ = 0;
    double scale_ = 0;
    int matchPage_ = -1, matchCommand_ = -1;
    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPushButton *first_ = nullptr, *previous_ = nullptr, *next_ = nullptr, *last_ = nullptr, *print_ = nullptr;
    QSpinBox* pageNumber_ = nullptr;
    QLabel* pageOf_ = nullptr;
    QComboBox* zoomKind_ = nullptr;
    QSpinBox* zoomPercent_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace qv::reports
