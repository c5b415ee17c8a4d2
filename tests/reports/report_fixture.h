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

// The first text command on a page whose text is `text`, or nullptr.
const TextCommand* findText(const Page& page, std::string_view text);

}  // namespace qv::reports::test
