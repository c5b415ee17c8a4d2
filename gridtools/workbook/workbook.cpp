#include "gridtools/workbook/workbook.h"

#include "gridtools/workbook/xls_child_read.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv::ui::grid {

const Cell* Sheet::at(std::uint32_t row, std::uint32_t col) const {
    for (const auto& c : cells)
        if (c.row == row && c.col == col) return &c.cell;
    return nullptr;
}

WorkbookRead readWorkbook(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (auto& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return ext == ".XLSX" ? readXlsx(file) : readXlsInChild(file);
}

std::string numberText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "INF" : "-INF");
    char buf[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    return buf;
}

std::string serialDateText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) return numberText(serial);
    double whole = std::floor(serial);
    double fraction = serial - whole;
    long days = static_cast<long>(whole);
    // 1900 system: day 1 is 1900-01-01 and day 60 the 29 February that never was.
    using namespace std::chrono;
    sys_days base = date1904 ? sys_days{year{1904} / January / 1} : sys_days{year{1899} / December / 31};
    char buf[48];
    std::string out;
    if (!date1904 && days == 60) {
        out = "1900-02-29";
    } else {
        if (!date1904 && days > 60) --days;
        const year_month_day ymd{base + std::chrono::days{days}};
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        out = buf;
    }
    long seconds = std::lround(fraction * 86400.0);
    if (seconds >= 86400) seconds = 86399;
    if (seconds > 0) {
        std::snprintf(buf, sizeof buf, " %02ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
        out += buf;
    }
    return out;
}

std::string columnName(std::uint32_t n) {
    std::string out;
    while (n > 0) {
        --n;
        out.insert(out.begin(), static_cast<char>('A' + n % 26));
        n /= 26;
    }
    return out;
}

}  // namespace qv::ui::grid
