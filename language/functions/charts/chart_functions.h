#pragma once
// The chart functions: they drive a chart on the program's current form through its
// published properties by name (the screen services' object properties, which the forms
// layer fills).

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerChartFunctions(core::Dispatch& tables);

}  // namespace qv::lang
