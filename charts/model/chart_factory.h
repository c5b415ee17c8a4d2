#pragma once
// Creates a chart by its class name, without regard to case ("TBarChart", "TLineChart",
// "TPieChart", "TRadarChart"); nullptr for any other name.

#include "charts/model/chart_base.h"

#include <memory>
#include <string_view>
#include <vector>

namespace qv::ui::charts {

std::unique_ptr<TSCMain> createChart(std::string_view className, ChartBackend& backend);
const std::vector<const char*>& chartClassNames();

}  // namespace qv::ui::charts
