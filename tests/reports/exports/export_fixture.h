#pragma once
// The invoice template laid out over two table pipelines (orders and their items), written
// by an export device; what the outside readers must find in every kind.

#include "reports/engine/report_output.h"
#include "reports/engine/table_pipeline.h"
#include "reports/model/report_classes.h"
#include "tests/reports/devices/device_fixture.h"
#include "tests/reports/report_fixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class ExportTest : public DeviceTest {
protected:
    void SetUp() override;
    // Writes the invoices (orders 1001 to 1003) to `file` as the kind; the page count.
    int writeInvoices(reports::FileKind kind, const std::filesystem::path& file);
    std::unique_ptr<reports::Report> invoice;
    reports::test::InvoiceData data;
};

// The invoice's order numbers, customers and totals as they print.
const std::vector<std::string>& invoiceTexts();

// Every text of `expected` that `text` does not hold.
std::vector<std::string> missingFrom(const std::string& text, const std::vector<std::string>& expected);

// The file as LibreOffice converts it (to "pdf", "csv" ...), in `work` with a profile of its
// own there, so that it does not meet another run's; the converted file's name.
std::filesystem::path officeConvert(const std::filesystem::path& file, const std::string& to, const std::filesystem::path& work);

// The names of the files in `dir`, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& dir);

}  // namespace qv::test
