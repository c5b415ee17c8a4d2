// Lotus (.WK1) and Quattro (.WQ1) worksheets: the invoice read back by LibreOffice
// (converted to CSV: texts in their cells, numbers as numbers). LibreOffice 7.4 drops the
// first letter of every Quattro label, so there the labels are read from the records.

#include "tests/reports/exports/export_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::reports;

struct WorksheetKind {
    FileKind kind;
    const char* file;
    const char* bof;  // the first record: opcode 0, length 2, the version
    bool officeReadsLabels;
};

// The texts of the label records: format, column, row, the alignment prefix, the text, NUL.
std::string labelsIn(const std::string& bytes) {
    std::string labels;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        const unsigned type = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        const std::size_t size = static_cast<unsigned char>(bytes[at + 2]) | static_cast<unsigned char>(bytes[at + 3]) << 8;
        if (type == 0x0F && size >= 7) labels += bytes.substr(at + 4 + 6, size - 7) + "\n";
        at += 4 + size;
    }
    return labels;
}

class WorksheetExport : public ExportTest, public ::testing::WithParamInterface<WorksheetKind> {};

TEST_P(WorksheetExport, InvoiceReadsBackInLibreOffice) {
    const auto file = dir.path() / GetParam().file;
    ASSERT_EQ(writeInvoices(GetParam().kind, file), 1);
    const std::string bytes = readFile(file);
    EXPECT_EQ(bytes.substr(0, 6), std::string(GetParam().bof, 6));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x01\x00\x00\x00", 4));
    TempDir work;
    const std::string csv = readFile(officeConvert(file, "csv", work.path()));
    // Numbers come back as numbers: the thousands comma and the trailing zeros are gone.
    EXPECT_EQ(missingFrom(csv, {"1001", "1003", "1234.5", "1264.5", "7.25", "1271.75"}), std::vector<std::string>{}) << csv;
    const std::vector<std::string> labels{"Invoice\n", "ACME\n", "BOLT\n", "Hammer\n", "Grand total\n", "Page 1 of 1\n"};
    EXPECT_EQ(missingFrom(labelsIn(bytes), labels), std::vector<std::string>{});
    if (GetParam().officeReadsLabels) {
        EXPECT_EQ(missingFrom(csv, {"Invoice", "ACME", "BOLT", "Hammer", "Grand total", "Page 1 of 1"}), std::vector<std::string>{}) << csv;
    }
    EXPECT_EQ(csv.find("1,234.50"), std::string::npos) << csv;
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorksheetExport,
                         ::testing::Values(WorksheetKind{FileKind::Lotus, "INVOICE.WK1", "\x00\x00\x02\x00\x06\x04", true},
                                           WorksheetKind{FileKind::Quattro, "INVOICE.WQ1", "\x00\x00\x02\x00\x20\x51", false}),
                         [](const auto& info) { return std::string(std::filesystem::path(info.param.file).extension().string().substr(1)); });

}  // namespace
}  // namespace qv::test
