/*
 * Sorts part of a string table in place by the cells of one column or row. Sort first checks the
 * range and settles the kind of comparison, then builds one entry per row or column, orders the
 * entries, and finally moves the cells from a copy of the table. A positive code means the table
 * was left alone, a negative one that it was sorted with a warning. The code and its message stay
 * readable until the next Sort.
 */
#include "developer/logic/sort_grid.h"

#include "core/shared/civil_date.h"
#include "platform/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qv::ui::dev {
namespace {

// Accepts blanks, one optional sign, at least one digit, then blanks. " -12 " passes, while "",
// "1.5" and "- 5" do not.
bool isInteger(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const std::size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits) return false;
    while (i < s.size() && s[i] == ' ') ++i;
    return i == s.size();
}

// Changes only the letters a to z; accented letters and other bytes keep their values and so their
// places in the order.
std::string upperAz(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The index is the row or column the entry came from, which is what the final move needs. The
// number and date are filled only for their own kind of sort and stay 0 otherwise.
struct Entry {
    int index;
    std::string key;
    double number = 0;
    long date = 0;
};

// Sorts v[a..b], both ends included, and does not promise to keep equal keys in their old order.
// With smallByPasses, ranges of up to five entries are finished by swapping neighbours until a
// pass changes nothing. The comparison must be strict: one that is true for equal keys would make
// those passes swap for ever and let the scans below run past the ends.
template <class Less>
void quickSort(std::vector<Entry>& v, int a, int b, const Less& less, bool smallByPasses) {
    if (a >= b) return;
    if (smallByPasses && b - a + 1 <= 5) {
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (int k = a; k < b; ++k)
                if (less(v[k + 1], v[k])) {
                    std::swap(v[k], v[k + 1]);
                    swapped = true;
                }
        }
        return;
    }
    // A copy, because the swaps below may move the middle entry while it is still being compared
    // with. For a = 0 and b = 6 it is entry 3.
    const Entry pivot = v[(a + b) / 2];
    int i = a, j = b;
    while (i <= j) {
        while (less(v[i], pivot)) ++i;
        while (less(pivot, v[j])) --j;
        // Equal positions are also stepped over, so i and j cross and both remaining parts are
        // shorter than the range.
        if (i <= j) {
            std::swap(v[i], v[j]);
            ++i;
            --j;
        }
    }
    quickSort(v, a, j, less, smallByPasses);
    quickSort(v, i, b, less, smallByPasses);
}

}  // namespace

const char* TSortAStringGrid::messageFor(int code) {
    switch (code) {
        case -4: return "Case Sensitivity ignored for Date Sort.";
        case -3: return "Case Sensitivity ignored for Numeical Sort.";
        case -2: return "Column/Row contains non-date values for date sort. Sorted as Character.";
        case -1: return "Column/Row contains non-numerical values for numeric sort. Sorted as Character.";
        case 0: return "Ok";
        case 1: return "No StringGrid given";
        case 2: return "StartIndex is greater or equal to EndIndex";
        case 3: return "StartIndex is less then 0";
        case 4: return "StartIndex is greater then number of rows/columns in StringGrid";
        case 5: return "EndIndex is greater then number of rows/columns in StringGrid";
        case 6: return "Sort Index is less then 0";
        case 7: return "Sort Index is greater then number of rows/columns in StringGrid";
        default: return "";
    }
}

// Writes days only on success. The text must be used up to its end, so "01/02/2020x" is refused,
// though blanks before a number are skipped by sscanf.
bool parseShortDate(const std::string& text, long& days) {
    int d = 0, m = 0, y = 0;
    char s1 = 0, s2 = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c%d%n", &d, &s1, &m, &s2, &y, &consumed) != 5 || s1 != '/' || s2 != '/' ||
        consumed != static_cast<int>(text.size()))
        return false;
    // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950.
    if (y < 100) y += y < 50 ? 2000 : 1900;
    if (!core::isCivilDate(y, m, d)) return false;
    // Days from 0000-03-01, enough to order dates.
    days = static_cast<long>(core::daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) -
                             core::daysFromCivil(0, 3, 1));
    // Years counted from March that lie before year 0 keep the key they always had: its 400-year
    // era rounded towards zero, which puts most of them one day late (so a year's last day can
    // tie with the next year's first, e.g. 29/02/-2000 with 01/03/-2000).
    const int marchYear = m <= 2 ? y - 1 : y;
    if (marchYear < 0 && marchYear % 400 != 0 && !(marchYear % 4 == 0 && marchYear % 100 != 0)) ++days;
    return true;
}

bool TSortAStringGrid::Sort() {
    code_ = 0;
    StringGrid* g = GridToSort;
    const int rows = g ? static_cast<int>(g->size()) : 0;
    int cols = 0;
    // Rows may differ in length; the widest one sets the column count for the checks.
    if (g)
        for (const auto& r : *g) cols = std::max(cols, static_cast<int>(r.size()));
    // The range counts rows in Row mode and columns in Column mode; the sort index the other way.
    const int rangeCount = HowToSort == dev::SortType::Row ? rows : cols;
    const int indexCount = HowToSort == dev::SortType::Row ? cols : rows;
    // The first check that fails decides the code. A range of a single row or column counts as
    // code 2, because StartIndex must be below EndIndex.
    if (!g) code_ = 1;
    else if (StartIndex >= EndIndex) code_ = 2;
    else if (StartIndex < 0) code_ = 3;
    else if (StartIndex > rangeCount - 1) code_ = 4;
    else if (EndIndex > rangeCount - 1) code_ = 5;
    else if (SortIndex < 0) code_ = 6;
    else if (SortIndex > indexCount - 1) code_ = 7;

    // A cell beyond the end of a short row reads as empty text, so ragged tables need no padding
    // before the sort.
    auto cellAt = [&](int r, int c) -> std::string {
        if (r < 0 || r >= rows) return {};
        const auto& row = (*g)[static_cast<std::size_t>(r)];
        return c >= 0 && c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)] : std::string();
    };
    auto keyOf = [&](int i) { return HowToSort == dev::SortType::Row ? cellAt(i, SortIndex) : cellAt(SortIndex, i); };

    if (code_ == 0 && SortType == ToSortType::Numeric) {
        for (int i = StartIndex; i <= EndIndex; ++i) {
            // An empty cell is no integer either, so one blank in the range turns the whole sort
            // into a character sort.
            if (!isInteger(keyOf(i))) {
                code_ = -1;   // the first failure stands
                // This changes the public setting itself, so the object stays on Character until
                // the caller sets it again.
                SortType = ToSortType::Character;
                break;
            }
            if (CaseSensitiv) code_ = -3;
        }
    } else if (code_ == 0 && SortType == ToSortType::Date) {
        // Set before the scan, so that a non-date value found later replaces it with -2.
        if (CaseSensitiv) code_ = -4;
        long days = 0;
        for (int i = StartIndex; i <= EndIndex; ++i)
            if (!parseShortDate(keyOf(i), days)) {
                code_ = -2;
                SortType = ToSortType::Character;
                break;
            }
    }
    message_ = messageFor(code_);
    if (code_ > 0) {
        if (ShowMessageOnError)
            platform::host().showMessage({"Error", message_, platform::MsgButtons::Ok, platform::MsgIcon::Error});
        return false;
    }

    std::vector<Entry> entries;
    for (int i = StartIndex; i <= EndIndex; ++i) {
        Entry e{i, keyOf(i)};
        // Only the key is folded; the cells keep their own case because they are moved from the
        // table, not from the key.
        if (SortType == ToSortType::Character && !CaseSensitiv) e.key = upperAz(e.key);
        if (SortType == ToSortType::Numeric) e.number = std::strtod(e.key.c_str(), nullptr);
        if (SortType == ToSortType::Date) parseShortDate(e.key, e.date);
        entries.push_back(std::move(e));
    }
    const int last = static_cast<int>(entries.size()) - 1;
    switch (SortType) {
        case ToSortType::Character:
            // Compares byte by byte, so "10" comes before "9" here, unlike in the numeric sort.
            quickSort(entries, 0, last, [](const Entry& a, const Entry& b) { return a.key < b.key; }, true);
            break;
        case ToSortType::Numeric:
            quickSort(entries, 0, last, [](const Entry& a, const Entry& b) { return a.number < b.number; }, false);
            break;
        case ToSortType::Date:
            quickSort(entries, 0, last, [](const Entry& a, const Entry& b) { return a.date < b.date; }, false);
            break;
    }
    // Reversing the finished order also reverses entries with equal keys.
    if (SortDirection == SortDirType::Descending) std::reverse(entries.begin(), entries.end());

    // Targets are overwritten while later entries still need them as sources. With StartIndex 2
    // and sorted indexes 4, 2, 3, row 2 takes old row 4, then row 3 takes old row 2 from the copy.
    const StringGrid before = *g;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const int target = StartIndex + static_cast<int>(k);
        const int source = entries[k].index;
        if (HowToSort == dev::SortType::Row) {
            (*g)[static_cast<std::size_t>(target)] = before[static_cast<std::size_t>(source)];
        } else {
            // A column is moved cell by cell through every row of the table. Short rows grow to
            // reach the target, so afterwards each row has at least EndIndex + 1 cells.
            for (int r = 0; r < rows; ++r) {
                auto& row = (*g)[static_cast<std::size_t>(r)];
                if (static_cast<int>(row.size()) <= target) row.resize(static_cast<std::size_t>(target) + 1);
                const auto& from = before[static_cast<std::size_t>(r)];
                row[static_cast<std::size_t>(target)] =
                    source < static_cast<int>(from.size()) ? from[static_cast<std::size_t>(source)] : std::string();
            }
        }
    }
    if (code_ < 0 && ShowMessageOnError)
        platform::host().showMessage({"Warning", message_, platform::MsgButtons::Ok, platform::MsgIcon::Warning});
    return true;
}

}  // namespace qv::ui::dev
