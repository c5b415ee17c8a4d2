/*
 * Loads report templates and runs them over named pipelines, gathering the result for the tests to
 * look at. Text from templateText() goes through loadReport(), and the report through runWith(),
 * which collects pages, summary and error in one RunOutput. Failures while loading throw, while a
 * failed run is returned as text.
 */
#include "tests/reports/report_fixture.h"

#include "platform/files/whole_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv::reports::test {

std::string templateText(std::string_view fileName) {
    const auto bytes = platform::readWholeFile(std::string(QV_SOURCE_DIR) + "/tests/reports/templates/" + std::string(fileName));
    if (!bytes) throw std::runtime_error("missing template " + std::string(fileName));
    return *bytes;
}

std::unique_ptr<Report> loadReport(std::string_view bytes) {
    auto loaded = loadTemplate(bytes);
    if (!loaded) {
        ADD_FAILURE() << "template did not load: " << loaded.error();
        // Besides recording the failure it throws, since there is no report to return and the test
        // cannot go on.
        throw std::runtime_error(loaded.error());
    }
    return std::move(*loaded);
}

std::vector<std::string> RunOutput::texts(int page) const {
    // Pages count from 1: page 1 is sink.pages[0]. A page outside the run gives an empty list.
    if (page < 1 || static_cast<std::size_t>(page) > sink.pages.size()) return {};
    return pageTexts(sink.pages[static_cast<std::size_t>(page - 1)]);
}

std::vector<std::string> RunOutput::allTexts() const {
    std::vector<std::string> all;
    for (const auto& p : sink.pages)
        for (auto& t : pageTexts(p)) all.push_back(std::move(t));
    return all;
}

RunOutput runWith(const Report& report, std::map<std::string, Pipeline*, std::less<>> pipelines, EngineSetup setup) {
    RunOutput out;
    // Replaces a lookup the caller may have set, in this function's own copy of setup. It refers
    // to the parameter, so it is valid only during this call.
    setup.pipelines = [&pipelines](std::string_view name) -> Pipeline* {
        for (const auto& [n, p] : pipelines)
            if (core::sameStreamName(n, name)) return p;
        return nullptr;
    };
    auto result = runReport(report, setup, out.sink);
    if (result) out.summary = *result;
    else out.error = result.error();
    // After a failed run the sink keeps the pages it received before the error.
    return out;
}

const TextCommand* findText(const Page& page, std::string_view text) {
    for (const auto& c : page.commands)
        if (const auto* t = std::get_if<TextCommand>(&c); t && t->lines.size() == 1 && t->lines[0] == text) return t;
    return nullptr;
}

}  // namespace qv::reports::test
