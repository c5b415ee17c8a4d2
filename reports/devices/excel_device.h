#pragma once
// Excel workbooks (.XLS): the report's pages as one sheet of a BIFF8 workbook in a compound
// file; texts that show numbers are number cells.

#include "reports/devices/sheet_pages.h"

namespace qv::reports {

class ExcelSink final : public SheetPages {
public:
    explicit ExcelSink(std::filesystem::path file);

protected:
    void cell(int row, int column, const std::string& cp1252, std::optional<double> number) override;
    platform::Result<std::string> workbook(int rows, int columns) override;
    int maxRows() const override { return 65536; }
    int maxColumns() const override { return 256; }

private:
    std::string cells_;  // the sheet's cell records
};

}  // namespace qv::reports
