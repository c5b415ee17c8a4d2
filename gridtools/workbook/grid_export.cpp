/*
 * Builds typed tables from loaded text or workbook sheets and writes them in one of six formats.
 * Each cell carries a kind, a text and a number: the text formats write the text, while the
 * workbook and JSON writers choose by kind. exportTable is the way in. It has the text formats
 * built completely in memory before they are written, whereas the workbook is streamed to a
 * temporary file that is then renamed over the target. The sheet name matters to the workbook
 * format alone.
 */
#include "gridtools/workbook/grid_export.h"

#include "platform/codepage/codepage.h"
#include "platform/settings/ini_file.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qv::ui::grid {
namespace {

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside
// it: say "hi" becomes "say ""hi""".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Works in a single pass over the input, so the ampersand of an entity just written is not escaped
// again. Both the HTML and the XML writer use it.
std::string escapeMarkup(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // The unsigned type matters: as signed values, the bytes of a UTF-8 sequence could be negative
    // and would pass for control characters below. As it is, they are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string textFile(const ExportTable& table, char separator) {
    std::string out;
    for (const auto& row : table) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) out += separator;
            out += separator == ',' ? csvField(row[c].text) : row[c].text;
        }
        out += "\r\n";
    }
    // The conversion to Windows-1252 comes last, over the whole text, so the fields are joined and
    // quoted as UTF-8.
    return platform::utf8ToCp1252(out);
}

std::string htmlFile(const ExportTable& table) {
    // The declared charset has to stay UTF-8, because the cell texts are written here without
    // conversion.
    std::string out = "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n<body>\n<table border=\"1\">\n";
    for (const auto& row : table) {
        out += "<tr>";
        for (const auto& cell : row) out += "<td>" + escapeMarkup(cell.text) + "</td>";
        out += "</tr>\n";
    }
    return out + "</table>\n</body>\n</html>\n";
}

platform::Result<std::string> xmlFile(const ExportTable& table) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table>\n";
    for (std::size_t r = 0; r < table.size(); ++r) {
        out += "  <row>";
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            // Markup is escaped before the carriage returns are replaced. In the other order, the
            // ampersand of the reference for a CR would itself be escaped, and a reader would see
            // the reference as text.
            std::string text = escapeMarkup(table[r][c].text);
            std::string kept;
            for (unsigned char ch : text) {
                // A reader turns a bare CR into LF; as a reference it stays what it was.
                if (ch == '\r') kept += "&#13;";
                else if (ch < 0x20 && ch != '\t' && ch != '\n')
                    return platform::fail("the cell in row " + std::to_string(r + 1) + ", column " + columnName(static_cast<std::uint32_t>(c + 1)) +
                                          " holds a control character, which XML cannot hold");
                else kept += static_cast<char>(ch);
            }
            out += "<cell>" + kept + "</cell>";
        }
        out += "</row>\n";
    }
    return out + "</table>\n";
}

// A plain decimal number: an optional sign, digits with at most one point, no exponent, and
// no leading zero before another digit.
std::optional<double> plainNumber(const std::string& text) {
    // Only a minus counts as a sign, so "+5" remains text. An empty string is harmless here: its
    // first character reads as null, and the empty body is refused below.
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::string_view body = std::string_view(text).substr(i);
    if (body.empty() || body == "." || std::count(body.begin(), body.end(), '.') > 1) return std::nullopt;
    if (!std::all_of(body.begin(), body.end(), [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    // Keeps codes such as "007" as text, where a number would lose the zeros. "0" and "0.5" pass,
    // and "00.5" does not.
    if (body.size() > 1 && body[0] == '0' && body[1] != '.') return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

std::string jsonFile(const ExportTable& table) {
    std::string out = "[\n";
    for (std::size_t r = 0; r < table.size(); ++r) {
        out += "  [";
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            const auto& cell = table[r][c];
            if (c) out += ", ";
            // Numbers and booleans come from the numeric value, and empty cells become null. The
            // other kinds, dates among them, are written as strings from their text.
            if (cell.kind == CellKind::Number) out += numberText(cell.number);
            else if (cell.kind == CellKind::Boolean) out += cell.number != 0 ? "true" : "false";
            else if (cell.kind == CellKind::Empty) out += "null";
            else out += jsonString(cell.text);
        }
        // JSON allows no comma after the last element, so the last row ends differently.
        out += r + 1 < table.size() ? "],\n" : "]\n";
    }
    return out + "]\n";
}

// The temporary file lies in the target's folder, so the later rename stays within one file
// system. The process id keeps two running programs apart: out.xlsx becomes, say,
// out.xlsx.tmp4711.
std::filesystem::path besideName(const std::filesystem::path& file) {
    auto tmp = file;
    tmp += ".tmp" + std::to_string(::getpid());
    return tmp;
}

platform::Result<void> writeXlsx(const ExportTable& table, const std::filesystem::path& file, std::string_view sheetName) {
    const auto tmp = besideName(file);
    lxw_workbook_options options{};
    // Rows go out in order, so the writer needs only the row at hand (texts inline rather than
    // shared): a large sheet costs no second copy of itself in the writer.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(tmp.c_str(), &options);
    if (!wb) return platform::fail("cannot create " + file.string());
    // The library refuses sheet names longer than 31 characters, so the name is cut before it is
    // offered.
    const std::string name(sheetName.empty() ? "Sheet1" : sheetName.substr(0, 31));
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
    if (!ws) ws = workbook_add_worksheet(wb, nullptr);   // a name the format does not allow
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    // Rows have to be the outer loop. In constant memory mode the library writes a row out once a
    // later one is begun, and cells added to it afterwards would be lost.
    for (std::size_t r = 0; r < table.size() && r < kMaxRows; ++r) {
        for (std::size_t c = 0; c < table[r].size() && c < kMaxCols; ++c) {
            const auto& cell = table[r][c];
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            switch (cell.kind) {
                case CellKind::Empty: break;
                case CellKind::Number: worksheet_write_number(ws, row, col, cell.number, nullptr); break;
                case CellKind::Boolean: worksheet_write_boolean(ws, row, col, cell.number != 0, nullptr); break;
                // A spreadsheet date is a day number with a date format, so the numeric value is
                // written and the format makes it readable.
                case CellKind::Date: worksheet_write_number(ws, row, col, cell.number, dateFormat); break;
                default:
                    if (!cell.text.empty()) worksheet_write_string(ws, row, col, cell.text.c_str(), nullptr);
            }
        }
    }
    // Closing is what assembles the file, so write errors such as a full disk can surface here. It
    // also frees the workbook, even on failure, so wb must not be used afterwards.
    if (const lxw_error rc = workbook_close(wb); rc != LXW_NO_ERROR) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return platform::fail("cannot write " + file.string() + ": " + lxw_strerror(rc));
    }
    std::error_code ec;
    // Replaces an existing target in one step; until then the old file stays as it was.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return platform::fail("cannot write " + file.string() + ": " + ec.message());
    }
    return {};
}

}  // namespace

// Built once on the first call, so the returned reference stays valid. Extensions must be in lower
// case and include the dot, as formatForFile compares them with a lower-cased one.
const std::vector<FormatInfo>& exportFormats() {
    static const std::vector<FormatInfo> formats = {
        {ExportFormat::Xlsx, "Excel 2007 (.xlsx)", ".xlsx"},
        {ExportFormat::Csv, "Comma-separated text (.csv)", ".csv"},
        {ExportFormat::Tab, "Tab-separated text (.txt)", ".txt"},
        {ExportFormat::Html, "HTML (.html)", ".html"},
        {ExportFormat::Xml, "XML (.xml)", ".xml"},
        {ExportFormat::Json, "JSON (.json)", ".json"},
    };
    return formats;
}

std::optional<ExportFormat> formatForFile(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Two further spellings that the format list does not hold. "Report.HTM" is lowered to ".htm"
    // and gives HTML; a name without an extension matches nothing and gives no format.
    if (ext == ".htm") return ExportFormat::Html;
    if (ext == ".tab") return ExportFormat::Tab;
    for (const auto& f : exportFormats())
        if (ext == f.extension) return f.format;
    return std::nullopt;
}

ExportTable textTable(const std::vector<std::vector<std::string>>& rows) {
    ExportTable out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        auto& cells = out.emplace_back();
        // The empty kind is set apart from text so that the workbook writer can skip the cell and
        // JSON can write null.
        for (const auto& text : row) cells.push_back(Cell{text.empty() ? CellKind::Empty : CellKind::Text, text, 0});
    }
    return out;
}

// Turns a column into numbers only if each filled cell below the first row is a plain number and
// there is at least one. "Qty", "3", "", "4.5" gives the numbers 3 and 4.5 under a text heading,
// while one "n/a" further down leaves the whole column as text. The cell text is kept, so a CSV
// export still shows "1.50" as it was loaded.
ExportTable loadedTable(const std::vector<std::vector<std::string>>& rows) {
    ExportTable out = textTable(rows);
    std::size_t cols = 0;
    for (const auto& row : out) cols = std::max(cols, row.size());
    for (std::size_t c = 0; c < cols; ++c) {
        std::vector<std::optional<double>> numbers(out.size());
        bool any = false, all = true;
        for (std::size_t r = 0; r < out.size() && all; ++r) {
            if (c >= out[r].size() || out[r][c].kind == CellKind::Empty) continue;
            numbers[r] = plainNumber(out[r][c].text);
            // A number in the first row does not count as evidence, since it may be a heading such
            // as "2024". It is converted along with the others once a lower row qualifies the
            // column.
            if (numbers[r]) any = any || r > 0;
            else all = r == 0;   // a heading
        }
        if (!any || !all) continue;
        for (std::size_t r = 0; r < out.size(); ++r)
            if (numbers[r]) {
                out[r][c].kind = CellKind::Number;
                out[r][c].number = *numbers[r];
            }
    }
    return out;
}

// Expands the sheet's list of placed cells into full rows; positions that are not listed keep a
// default cell. Each placed row and column must lie below the sheet's counts, because the indexing
// does not check them.
ExportTable sheetTable(const Sheet& sheet) {
    ExportTable out(sheet.rows, std::vector<Cell>(sheet.cols));
    for (const auto& placed : sheet.cells) out[placed.row][placed.col] = placed.cell;
    return out;
}

ExportTable sheetTable(Sheet&& sheet) {
    ExportTable out(sheet.rows, std::vector<Cell>(sheet.cols));
    for (auto& placed : sheet.cells) out[placed.row][placed.col] = std::move(placed.cell);
    // Swapping with a temporary gives the memory back at once, where clear() would keep the
    // capacity. The large cell list is therefore gone before the table is written.
    std::vector<PlacedCell>().swap(sheet.cells);
    return out;
}

platform::Result<void> exportTable(const ExportTable& table, ExportFormat format, const std::filesystem::path& file,
                                   std::string_view sheetName) {
    if (file.empty()) return platform::fail("no output file name given");
    switch (format) {
        case ExportFormat::Xlsx: return writeXlsx(table, file, sheetName);
        case ExportFormat::Csv: return platform::writeFileAtomically(file, textFile(table, ','));
        case ExportFormat::Tab: return platform::writeFileAtomically(file, textFile(table, '\t'));
        case ExportFormat::Html: return platform::writeFileAtomically(file, htmlFile(table));
        // Unlike the other text formats, XML can fail while it is being built, so the result is
        // checked before the target is touched.
        case ExportFormat::Xml: {
            auto xml = xmlFile(table);
            if (!xml) return platform::fail(xml.error());
            return platform::writeFileAtomically(file, *xml);
        }
        case ExportFormat::Json: return platform::writeFileAtomically(file, jsonFile(table));
    }
    // Reached only by a value outside the enumeration. As the switch has no default, compilers can
    // warn when a new format is not handled.
    return platform::fail("unknown export format");
}

}  // namespace qv::ui::grid
