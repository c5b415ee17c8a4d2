#pragma once
// The worksheet files of Lotus 1-2-3 and Quattro for DOS share their records (a beginning
// with the version, the active range, number and label cells, an end); only the version
// tells them apart. Labels keep the program's code-page bytes.

#include "reports/devices/sheet_pages.h"

namespace qv::reports {

class LotusFamilySink : public SheetPages {
public:
    LotusFamilySink(std::filesystem::path file, unsigned version);

protected:
    void cell(int row, int column, const std::string& cp1252, std::optional<double> number) override;
    platform::Result<std::string> workbook(int rows, int columns) override;
    int maxRows() const override { return 8192; }
    int maxColumns() const override { return 256; }

private:
    unsigned version_;
    std::string cells_;
};

}  // namespace qv::reports
