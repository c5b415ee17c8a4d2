// Any bytes as a report template, and whatever loads laid out over a small table: loading
// must fail with a message or give a template that lays out without crashing or running on.
#include "reports/engine/report_engine.h"
#include "reports/engine/table_pipeline.h"
#include "reports/model/template_io.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::reports;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto loaded = loadTemplate(input);
    if (!loaded) {
        if (loaded.error().empty()) std::abort();
        return 0;
    }
    Report& report = **loaded;
    report.pageLimit = 20;
    TablePipeline table("any", {"NAME", "CUSTOMER", "TOTAL", "ORDERNO", "ITEM", "AMOUNT", "K", "V"});
    for (int i = 0; i < 30; ++i)
        table.addRow({std::string("row ") + std::to_string(i), std::string(i < 15 ? "A" : "B"), static_cast<double>(i),
                      std::to_string(1000 + i / 3), std::string("item"), 1.5 * i, std::to_string(i / 4), static_cast<double>(i)});
    EngineSetup setup;
    setup.pipelines = [&](std::string_view) -> Pipeline* { return &table; };
    DiscardingSink sink;
    auto run = runReport(report, setup, sink);
    if (run && run->pageCount > 20) std::abort();
    (void)saveTemplate(report, TemplateForm::Binary);
    return 0;
}
