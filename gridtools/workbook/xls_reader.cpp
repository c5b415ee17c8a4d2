// The .xls reader, on FreeXL (BIFF5 and BIFF8 workbooks). FreeXL gives dates and times as
// text only; Boolean cells reach us as the integers 0 and 1 (FreeXL has no Boolean kind).

#include "gridtools/workbook/workbook.h"
#include "gridtools/workbook/grid_limits.h"

#include <freexl.h>

#include <algorithm>

namespace qv::ui::grid {
namespace {

std::string freexlError(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND: return "file not found";
        case FREEXL_INSUFFICIENT_MEMORY: return "not enough memory";
        default: return "the file is not a readable .xls workbook (error " + std::to_string(code) + ")";
    }
}

class Handle {
public:
    ~Handle() {
        if (h_) freexl_close(h_);
    }
    const void* h_ = nullptr;
};

}  // namespace

WorkbookRead readXls(const std::filesystem::path& file) {
    WorkbookRead out;
    Handle handle;
    if (const int rc = freexl_open(file.c_str(), &handle.h_); rc != FREEXL_OK) {
        handle.h_ = nullptr;
        out.error = freexlError(rc);
        return out;
    }
    unsigned int count = 0;
    if (const int rc = freexl_get_info(handle.h_, FREEXL_BIFF_SHEET_COUNT, &count); rc != FREEXL_OK) {
        out.error = freexlError(rc);
        return out;
    }
    const std::uint64_t budget = gridMemoryBudget();
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        Sheet sheet;
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle.h_, static_cast<unsigned short>(i), &name) == FREEXL_OK && name) sheet.name = name;
        if (const int rc = freexl_select_active_worksheet(handle.h_, static_cast<unsigned short>(i)); rc != FREEXL_OK) {
            out.error = "sheet \"" + sheet.name + "\": " + freexlError(rc);
            return out;
        }
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (const int rc = freexl_worksheet_dimensions(handle.h_, &rows, &cols); rc != FREEXL_OK) {
            out.error = "sheet \"" + sheet.name + "\": " + freexlError(rc);
            return out;
        }
        rows = std::min<unsigned int>(rows, kMaxRows);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle.h_, r, c, &v) != FREEXL_OK) continue;
                Cell cell;
                switch (v.type) {
                    case FREEXL_CELL_INT:
                        cell.kind = CellKind::Number;
                        cell.number = v.value.int_value;
                        cell.text = std::to_string(v.value.int_value);
                        break;
                    case FREEXL_CELL_DOUBLE:
                        cell.kind = CellKind::Number;
                        cell.number = v.value.double_value;
                        cell.text = numberText(v.value.double_value);
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        cell.kind = CellKind::Text;
                        cell.text = v.value.text_value ? v.value.text_value : "";
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        // FreeXL hands the date over as its text only; the serial number is
                        // what a typed export writes.
                        cell.kind = CellKind::Date;
                        cell.text = v.value.text_value ? v.value.text_value : "";
                        if (const auto serial = dateSerial(cell.text)) cell.number = *serial;
                        else cell.kind = CellKind::Text;
                        break;
                    default:
                        break;
                }
                if (cell.kind == CellKind::Empty) continue;
                sheet.rows = std::max(sheet.rows, r + 1);
                sheet.cols = std::max<std::uint32_t>(sheet.cols, c + 1u);
                sheet.cells.push_back({r, c, std::move(cell)});
                if (!sheetFits(sheet.rows, sheet.cols, sheet.cells.size(), budget)) {
                    out.error = tooLargeForGrid(rows);
                    return out;
                }
            }
        }
        out.book.sheets.push_back(std::move(sheet));
    }
    return out;
}

}  // namespace qv::ui::grid
