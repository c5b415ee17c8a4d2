/*
 * Lays a template out over one row of sample values and draws the resulting pages below one
 * another. A run reads a copy of the template, collects the fields it needs, binds the copy to a
 * local pipeline and hands it to the engine. The finished pages move into pages_, which the view
 * reads by reference, and refit then sizes the view to them. The status label tells the page count
 * or the error text.
 */
#include "reportdesigner/gui/preview_pane.h"

#include "reportdesigner/logic/report_edits.h"
#include "reports/devices/page_painter.h"
#include "reports/devices/qt_text_measure.h"
#include "reports/engine/report_engine.h"
#include "reports/engine/table_pipeline.h"
#include "reports/model/template_io.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>

namespace qv::ui::forge {

namespace {

// Pixels for each thousandth of a millimetre: 25400 of them make an inch, drawn at 96 pixels and
// three quarters size. A Letter page comes to about 612 by 792 pixels.
constexpr double kPreviewScale = 96.0 / 25400.0 * 0.75;
constexpr int kGap = 12;

class PagesView final : public QWidget {
public:
    // Keeps a reference to the pane's vector, so new pages are seen without being handed over; the
    // vector must outlive any painting.
    explicit PagesView(const std::vector<reports::Page>& pages) : pages_(pages) { setObjectName("previewPages"); }
    void refit() {
        int w = 0, h = kGap;
        for (const auto& p : pages_) {
            w = std::max(w, static_cast<int>(p.width * kPreviewScale));
            h += static_cast<int>(p.height * kPreviewScale) + kGap;
        }
        // The scroll area does not resize its widget, so this minimum makes room for the pages.
        // One page 792 pixels high needs 12 + 792 + 12 = 816.
        setMinimumSize(w + 2 * kGap, h);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        int y = kGap;
        for (const auto& page : pages_) {
            const QRect r(kGap, y, static_cast<int>(page.width * kPreviewScale), static_cast<int>(page.height * kPreviewScale));
            painter.fillRect(r, Qt::white);
            // The shift to the page's corner is undone after each page; otherwise the offsets
            // would add up.
            painter.save();
            painter.translate(r.topLeft());
            reports::paintPage(painter, page, kPreviewScale);
            painter.restore();
            y += r.height() + kGap;
        }
    }

private:
    const std::vector<reports::Page>& pages_;
};

// The fields a template prints and how wide the dictionary made them.
void collectFields(const reports::ReportObject& o, std::map<std::string, std::pair<int, bool>>& fields) {
    if (const auto* c = dynamic_cast<const reports::Component*>(&o); c && reports::isDataAware(c->classId()) && !c->dataField.empty()) {
        // Components that print the same field share one entry and the widest size wins: {12} and
        // {30} give 30.
        auto& f = fields[reports::dataFieldName(c->dataField)];
        f.first = std::max(f.first, dataFieldSize(c->dataField));
        // The flag means text. A field used by nothing but DBCalc stays a number, so that it can
        // be summed.
        if (c->classId() != reports::ClassId::DBCalc) f.second = true;
    }
    if (const auto* g = dynamic_cast<const reports::Group*>(&o); g && !g->breakName.empty()) {
        // The break field gets a column of at least 10 characters even when no component prints
        // it.
        auto& f = fields[g->breakName];
        f.first = std::max(f.first, 10);
        f.second = true;
    }
    for (const auto& child : o.children) collectFields(*child, fields);
}

// Every data component and group reads the designer's pipeline, as the run time binds its own.
void bindComponents(reports::ReportObject& o) {
    if (auto* c = dynamic_cast<reports::Component*>(&o); c && reports::isDataAware(c->classId())) {
        c->dataPipeline = "QELFile";
        c->dataField = reports::dataFieldName(c->dataField);
    }
    if (auto* g = dynamic_cast<reports::Group*>(&o)) g->dataPipeline = "QELFile";
    for (auto& child : o.children) bindComponents(*child);
}

}  // namespace

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    setObjectName("previewPane");
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    auto* view = new PagesView(pages_);
    view_ = view;
    scroll->setWidget(view);
    scroll->setWidgetResizable(false);
    layout->addWidget(scroll, 1);
    status_ = new QLabel(this);
    status_->setObjectName("previewStatus");
    layout->addWidget(status_);
}

QString PreviewPane::status() const { return status_->text(); }

void PreviewPane::run(const reports::Report& report) {
    pages_.clear();
    // The engine lays out a copy read back from the template, as the run time would load it.
    auto copy = reports::loadTemplate(reports::saveTemplate(report, reports::TemplateForm::Text));
    if (!copy) {
        status_->setText(QString::fromStdString(copy.error()));
        return;
    }
    std::map<std::string, std::pair<int, bool>> fields;
    // Must come before the binding, which replaces each dataField, while the widths are read from
    // the braces in it.
    collectFields(**copy, fields);
    bindComponents(**copy);
    std::vector<std::string> columns;
    std::vector<reports::FieldValue> row;
    for (const auto& [name, f] : fields) {
        columns.push_back(name);
        // Text is cut at 200 characters: {30} gives 30 letters, {500} gives 200. Names and values
        // are added in the same pass, so their positions agree.
        if (f.second) row.emplace_back(std::string(static_cast<std::size_t>(std::min(f.first, 200)), 'X'));
        else row.emplace_back(1.0);
    }
    reports::TablePipeline pipe("QELFile", columns, {row});
    reports::EngineSetup setup;
    // Captures the local pipeline by reference, so the setup must not be used after this call
    // ends.
    setup.pipelines = [&](std::string_view name) -> reports::Pipeline* { return name == "QELFile" ? &pipe : nullptr; };
    reports::CollectingSink sink;
    reports::ScopedQtMeasure measure;
    const auto r = reports::runReport(**copy, setup, sink);
    if (!r) {
        status_->setText(QString::fromStdString(r.error()));
    } else {
        pages_ = std::move(sink.pages);
        status_->setText(QString("%1 page(s)").arg(pages_.size()));
    }
    // The constructor puts nothing but a PagesView into view_, which the cast relies on.
    static_cast<PagesView*>(view_)->refit();
}

}  // namespace qv::ui::forge
