#pragma once
// Shared pieces of the device tests: our templates laid out by the engine over a table
// pipeline, the outside readers (pdftotext, pdfinfo, zbarimg), and a way to lose root's
// right to write anywhere.

#include "reports/engine/report_output.h"
#include "reports/engine/table_pipeline.h"
#include "reports/model/report_classes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace qv::test {

// The fixed GUI application made and the devices installed, as the reports part installs
// them; a temporary directory for what the test writes.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    TempDir dir;
};

// Output to a file of the kind.
reports::OutputRequest fileRequest(reports::FileKind kind, const std::filesystem::path& file);

std::unique_ptr<reports::Report> loadDeviceTemplate(const std::string& name);

// The order list's rows: NUMBER "Order 00001" ..., CUSTOMER, AMOUNT.
std::unique_ptr<reports::TablePipeline> orderRows(int count);

// A run of `report` as the report commands make one: the engine over the pipelines, with
// no measure of its own (the device installs one).
reports::ReportRun engineRun(const reports::Report& report, reports::Pipeline* pipeline);

std::string pdfText(const std::filesystem::path& pdf);
int pdfPages(const std::filesystem::path& pdf);
// What zbarimg reads in the image ("CODE-128:...\n" per symbol); empty when nothing.
std::string barcodesIn(const std::filesystem::path& image);

// While it lives, file access is checked as the user "nobody" (for root, who may write
// anywhere); nothing changes for anyone else.
class AsUnprivilegedFiles {
public:
    AsUnprivilegedFiles();
    ~AsUnprivilegedFiles();
    AsUnprivilegedFiles(const AsUnprivilegedFiles&) = delete;
    AsUnprivilegedFiles& operator=(const AsUnprivilegedFiles&) = delete;

private:
    bool changed_ = false;
};

}  // namespace qv::test
