// Any bytes read as an .xls workbook or fail with a reason; every cell read lies inside its
// sheet's extent. The reader only opens files, so each input goes through one scratch file.
#include "gridtools/workbook/workbook.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("qv_xls_fuzz_" + std::to_string(getpid()) + ".xls");
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto read = qv::ui::grid::readXls(scratch);
    for (const auto& sheet : read.book.sheets) {
        if (sheet.rows > qv::ui::grid::kMaxRows || sheet.cols > qv::ui::grid::kMaxCols) std::abort();
        for (const auto& c : sheet.cells)
            if (c.row >= sheet.rows || c.col >= sheet.cols) std::abort();
    }
    if (size == 0) std::filesystem::remove(scratch);
    return 0;
}
