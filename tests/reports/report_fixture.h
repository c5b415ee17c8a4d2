#pragma once
// Loading our own templates and running them over named pipelines, for the report tests.

#include "reports/engine/report_engine.h"
#include "reports/engine/table_pipeline.h"
#include "reports/model/template_io.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::reports::test {

std::string templateText(std::string_view fileName);
// A template that must load; a failure fails the test with the reader's message.
std::unique_ptr<Report> loadReport(std::string_view bytes);

struct RunOutput {
    CollectingSink sink;
    RunSummary summary;
    std::string error;
    // The texts of page n (from 1).
    std::vector<std::string> texts(int page) const;
    // Every text of every page in order.
    std::vector<std::string> allTexts() const;
};

RunOutput runWith(const Report& report, std::map<std::string, Pipeline*, std::less<>> pipelines, EngineSetup setup = {});

// The invoice template's data: orders 1001 to 1003 of two customers, their items linked by
// the order number.
struct InvoiceData {
    TablePipeline orders{"plOrder", {"ORDERNO", "CUSTOMER", "TOTAL"}};
    TablePipeline items{"plItem", {"ORDERNO", "ITEM", "AMOUNT"}};
    InvoiceData() {
        orders.addRow({"1001", "ACME", 30.0});
        orders.addRow({"1002", "ACME", 1234.5});
        orders.addRow({"1003", "BOLT", 7.25});
        items.addRow({"1001", "Nails", 10.0});
        items.addRow({"1001", "Screws", 20.0});
        items.addRow({"1002", "Hammer", 1234.5});
        items.addRow({"1003", "Washer", 7.25});
        items.linkTo(orders, "ORDERNO", "ORDERNO");
    }
};

// The first text command on a page whose text is `text`, or nullptr.
const TextCommand* findText(const Page& page, std::string_view text);

}  // namespace qv::reports::test
