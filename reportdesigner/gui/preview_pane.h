#pragma once
// The designer's preview: the engine lays the template out over the designer's pipeline,
// which holds one row of sample values (each data field filled to its dictionary size),
// and the pages are drawn as the run time's preview draws them.

#include "reports/engine/page.h"
#include "reports/model/report_classes.h"

#include <QScrollArea>

#include <vector>

class QLabel;

namespace qv::ui::forge {

class PreviewPane final : public QWidget {
public:
    explicit PreviewPane(QWidget* parent = nullptr);
    // Lays out a copy of the template; the pages replace what was shown.
    void run(const reports::Report& report);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<reports::Page>& pages() const { return pages_; }
    QString status() const;

private:
    std::vector<reports::Page> pages_;
    QWidget* view_;
    QLabel* status_;
    QString error_;
};

}  // namespace qv::ui::forge
