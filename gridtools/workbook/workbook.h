#pragma once
// A workbook as the importer shows it: named sheets of typed cells. Texts are UTF-8.
// Cells are kept sparse (a sheet's extent may be large while few cells are filled).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::grid {

enum class CellKind { Empty, Text, Number, Boolean, Date, Error };

struct Cell {
    CellKind kind = CellKind::Empty;
    std::string text;    // the shown text: "True"/"False" for Booleans, ISO dates
    double number = 0;   // Number, Boolean (0/1) and Date (the serial day number)
};

struct PlacedCell {
    std::uint32_t row = 0;   // from 0
    std::uint32_t col = 0;
    Cell cell;
};

struct Sheet {
    std::string name;
    std::uint32_t rows = 0;     // the extent: one past the last used row
    std::uint32_t cols = 0;
    std::vector<PlacedCell> cells;   // in reading order
    const Cell* at(std::uint32_t row, std::uint32_t col) const;
};

struct Workbook {
    std::vector<Sheet> sheets;
};

// What a read gave: the sheets read so far, and the error that ended it (empty on success).
struct WorkbookRead {
    Workbook book;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Largest sheets either format can hold.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxCols = 16384;

WorkbookRead readXlsx(const std::filesystem::path& file);
// The same from bytes in memory (the fuzz target's entry).
WorkbookRead readXlsxBytes(const std::string& bytes);
WorkbookRead readXls(const std::filesystem::path& file);
// ".XLSX" in any case goes to the .xlsx reader; everything else, a missing extension too, to .xls.
WorkbookRead readWorkbook(const std::filesystem::path& file);

// A serial day number (1900 date system, its phantom 29 February included) as
// "YYYY-MM-DD", with " HH:MM:SS" when it has a time of day.
std::string serialDateText(double serial, bool date1904 = false);
// The serial day number (1900 date system) of "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or
// "HH:MM:SS" (a time alone: the fraction of a day); nullopt for any other text.
std::optional<double> dateSerial(std::string_view text);
// Shortest text that reads back as the same number ("3.5", "12", "1200", "1e-07"); whole
// numbers below 10^15 are written out in digits.
std::string numberText(double value);

// Spreadsheet column names: 1 -> "A", 26 -> "Z", 27 -> "AA", 28 -> "AB".
std::string columnName(std::uint32_t oneBased);

}  // namespace qv::ui::grid
