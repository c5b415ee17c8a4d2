#include "gridtools/workbook/workbook.h"

#include "gridtools/workbook/xls_child_read.h"

#include <chrono>
#include <cctype>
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
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", value == 0 ? 0.0 : value);   // no "-0"
        return buf;
    }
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

std::optional<double> dateSerial(std::string_view text) {
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        if (at + n > text.size()) return false;
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    auto timeAt = [&](std::size_t at, double& fraction) {
        int h = 0, m = 0, sec = 0;
        if (text.size() != at + 8 || !digits(at, 2, h) || text[at + 2] != ':' || !digits(at + 3, 2, m) ||
            text[at + 5] != ':' || !digits(at + 6, 2, sec) || h > 23 || m > 59 || sec > 59)
            return false;
        fraction = (h * 3600 + m * 60 + sec) / 86400.0;
        return true;
    };
    double fraction = 0;
    if (text.size() == 8) return timeAt(0, fraction) ? std::optional<double>(fraction) : std::nullopt;
    int y = 0, mo = 0, d = 0;
    if (text.size() < 10 || !digits(0, 4, y) || text[4] != '-' || !digits(5, 2, mo) || text[7] != '-' || !digits(8, 2, d))
        return std::nullopt;
    if (text.size() > 10 && (text[10] != ' ' || !timeAt(11, fraction))) return std::nullopt;
    using namespace std::chrono;
    if (y == 1900 && mo == 2 && d == 29) return 60 + fraction;   // the day the 1900 system counts
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return std::nullopt;
    long serial = (sys_days{ymd} - sys_days{year{1899} / December / 31}).count();
    if (serial < 0) return std::nullopt;
    if (serial >= 60) ++serial;
    return static_cast<double>(serial) + fraction;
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
