#pragma once
// What the spreadsheet kinds share: the report's pages as one sheet, the rows of each page
// below those of the page before, a column for each strip of the column spacing; texts
// that show numbers become numbers. The workbook is made at the end, when its size is known.

#include "reports/devices/file_sink.h"

#include <filesystem>
#include <optional>
#include <string>

namespace qv::reports {

class SheetPages : public FileSink {
public:
    explicit SheetPages(std::filesystem::path file);

    void page(const Page& page) override;
    platform::Result<void> finish() override;

protected:
    // A cell of the sheet (0-based); `number` when its text shows one.
    virtual void cell(int row, int column, const std::string& cp1252, std::optional<double> number) = 0;
    // The file's bytes, or why they cannot be made.
    virtual platform::Result<std::string> workbook(int rows, int columns) = 0;
    // The most the format holds.
    virtual int maxRows() const = 0;
    virtual int maxColumns() const = 0;

private:
    std::filesystem::path file_;
    int rows_ = 0, columns_ = 0, pages_ = 0;
    std::string error_;
};

}  // namespace qv::reports
