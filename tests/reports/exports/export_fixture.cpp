/*
 * Runs the invoice template through the report engine into the export kind asked for, and gives
 * the tests the means to judge the resulting file. SetUp loads the template; writeInvoices then
 * wraps the engine in a ReportRun that is handed to output() and feeds it the fixture's own orders
 * and items. missingFrom and filesIn return lists to compare with an expected one, so a failing
 * check prints the names concerned.
 */
#include "tests/reports/exports/export_fixture.h"

#include "reports/engine/report_engine.h"
#include "reports/model/template_io.h"
#include "tests/support/process_run.h"

#include <algorithm>

namespace qv::test {

using namespace qv::reports;

void ExportTest::SetUp() {
    DeviceTest::SetUp();
    auto loaded = loadTemplateFile(std::filesystem::path(QV_SOURCE_DIR) / "tests/reports/templates/invoice.rtm");
    // A fatal failure in SetUp keeps the test body from running, so tests may use `invoice`
    // without checking it.
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    invoice = std::move(loaded).value();
}

int ExportTest::writeInvoices(FileKind kind, const std::filesystem::path& file) {
    ReportRun run = [this](PageSink& sink) -> platform::Result<int> {
        EngineSetup setup;
        setup.pipelines = [this](std::string_view name) -> Pipeline* {
            if (name == "plOrder") return &data.orders;
            if (name == "plItem") return &data.items;
            return nullptr;
        };
        auto summary = runReport(*invoice, setup, sink);
        if (!summary) return platform::fail(summary.error());
        return summary->pageCount;
    };
    auto pages = reportOutput()->output(fileRequest(kind, file), run);
    EXPECT_TRUE(pages.ok()) << pages.error();
    // -1 is no possible page count, so a caller's ASSERT_EQ with 1 stops the test before it reads
    // the file.
    return pages.ok() ? *pages : -1;
}

const std::vector<std::string>& invoiceTexts() {
    static const std::vector<std::string> texts{"Invoice", "ACME", "BOLT", "1001", "1002", "1003", "Nails", "Hammer", "Washer",
                                                "30.00", "1,234.50", "1,264.50", "7.25", "Grand total", "1,271.75", "Page 1 of 1"};
    return texts;
}

std::vector<std::string> missingFrom(const std::string& text, const std::vector<std::string>& expected) {
    std::vector<std::string> missing;
    for (const auto& e : expected)
        if (text.find(e) == std::string::npos) missing.push_back(e);
    return missing;
}

std::filesystem::path officeConvert(const std::filesystem::path& file, const std::string& to, const std::filesystem::path& work) {
    const auto out = work / "office";
    std::filesystem::create_directories(out);
    ProcessOptions options;
    options.env = {{"HOME", work.string()}};
    auto r = runProcess({"/usr/bin/soffice", "-env:UserInstallation=file://" + (work / "profile").string(), "--headless", "--convert-to", to,
                         "--outdir", out.string(), file.string()},
                        options);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // `to` may carry more after a colon; the part before it is the extension. Without a colon find
    // gives npos and the whole of `to` is taken.
    return out / (file.stem().string() + "." + to.substr(0, to.find(':')));
}

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, and callers compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qv::test
