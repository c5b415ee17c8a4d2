#pragma once
// TSortAStringGrid: sorts a range of rows (or columns) of a string grid by one column (or
// row), as characters, integers or dates, ascending or descending. The grid is a plain table
// here (rows of cells), so the sort is tested without widgets.

#include <string>
#include <vector>

namespace qv::ui::dev {

enum class ToSortType { Character, Numeric, Date };
enum class SortDirType { Ascending, Descending };
enum class SortType { Column, Row };

using StringGrid = std::vector<std::vector<std::string>>;   // [row][column]

class TSortAStringGrid {
public:
    StringGrid* GridToSort = nullptr;
    int StartIndex = 0;
    int EndIndex = 0;
    int SortIndex = 0;
    ToSortType SortType = ToSortType::Character;
    bool CaseSensitiv = false;
    SortDirType SortDirection = SortDirType::Ascending;
    dev::SortType HowToSort = dev::SortType::Row;
    bool ShowMessageOnError = false;

    // True when the grid was sorted (warnings included).
    bool Sort();
    int resultCode() const { return code_; }
    const std::string& resultMessage() const { return message_; }

    static const char* messageFor(int code);

private:
    int code_ = 0;
    std::string message_ = "Ok";
};

// A date key in the short date format "DD/MM/YYYY" (or "DD/MM/YY"); false when it is none.
bool parseShortDate(const std::string& text, long& days);

}  // namespace qv::ui::dev
