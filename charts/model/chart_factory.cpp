/*
 * Maps class names to new chart objects and lists the names on offer.
 */
#include "charts/model/chart_factory.h"

#include "charts/model/bar_chart.h"
#include "charts/model/line_chart.h"
#include "charts/model/pie_chart.h"
#include "charts/model/radar_chart.h"

namespace qv::ui::charts {

const std::vector<const char*>& chartClassNames() {
    // Must match the names tested in createChart, so a new chart class has to be added in both
    // places. The list is built once, so the returned reference stays valid.
    static const std::vector<const char*> names{"TBarChart", "TLineChart", "TPieChart", "TRadarChart"};
    return names;
}

std::unique_ptr<TSCMain> createChart(std::string_view className, ChartBackend& backend) {
    if (core::sameName(className, "TBarChart")) return std::make_unique<TBarChart>(backend);
    if (core::sameName(className, "TLineChart")) return std::make_unique<TLineChart>(backend);
    if (core::sameName(className, "TPieChart")) return std::make_unique<TPieChart>(backend);
    if (core::sameName(className, "TRadarChart")) return std::make_unique<TRadarChart>(backend);
    return nullptr;
}

}  // namespace qv::ui::charts
