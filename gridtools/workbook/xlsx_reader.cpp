// The .xlsx reader: a zip of XML parts. workbook.xml names the sheets and, through its
// relationships, their parts; sharedStrings.xml holds the texts that cells point to;
// styles.xml says which number formats are dates.

#include "gridtools/workbook/workbook.h"
#include "gridtools/workbook/grid_limits.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace qv::ui::grid {
namespace {

// A part larger than this is refused rather than inflated (a damaged or hostile archive may
// claim any size).
constexpr zip_uint64_t kMaxPartBytes = 256u * 1024 * 1024;

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

class Archive {
public:
    static std::optional<Archive> open(const std::string& bytes, std::string& error) {
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
        if (!src) {
            error = "the file is not a workbook";
            zip_error_fini(&ze);
            return std::nullopt;
        }
        zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &ze);
        if (!z) {
            zip_source_free(src);
            zip_error_fini(&ze);
            error = "the file is not a workbook (no zip archive)";
            return std::nullopt;
        }
        zip_error_fini(&ze);
        return Archive(ZipPtr(z));
    }

    // nullopt when the part is missing; an error text when it cannot be read.
    std::optional<std::string> part(const std::string& name, std::string& error) const {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip_.get(), name.c_str(), ZIP_FL_NOCASE, &st) != 0) return std::nullopt;
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartBytes) {
            error = "part " + name + " is too large";
            return std::nullopt;
        }
        zip_file_t* f = zip_fopen(zip_.get(), name.c_str(), ZIP_FL_NOCASE);
        if (!f) {
            error = "part " + name + " cannot be opened";
            return std::nullopt;
        }
        std::string out;
        char buf[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(f, buf, sizeof buf);
            if (n < 0) {
                zip_fclose(f);
                error = "part " + name + " is damaged";
                return std::nullopt;
            }
            if (n == 0) break;
            out.append(buf, static_cast<std::size_t>(n));
            if (out.size() > kMaxPartBytes) {
                zip_fclose(f);
                error = "part " + name + " is too large";
                return std::nullopt;
            }
        }
        zip_fclose(f);
        return out;
    }

private:
    explicit Archive(ZipPtr z) : zip_(std::move(z)) {}
    ZipPtr zip_;
};

bool parseXml(pugi::xml_document& doc, const std::string& text) {
    return static_cast<bool>(doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single));
}

// A sheet's part is the largest: parsed in its own buffer rather than in a copy of it, each
// value's text kept in its element instead of a node of its own.
bool parseSheetXml(pugi::xml_document& doc, std::string& text) {
    return static_cast<bool>(doc.load_buffer_inplace(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata));
}

// Local name of an element, without its namespace prefix.
std::string_view localName(const pugi::xml_node& n) {
    std::string_view name = n.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& n, std::string_view name) {
    for (auto c : n.children())
        if (localName(c) == name) return c;
    return {};
}

template <class F>
void eachChild(const pugi::xml_node& n, std::string_view name, F&& f) {
    for (auto c : n.children())
        if (localName(c) == name) f(c);
}

// The text of a string item: a plain <t>, or the <t> of each rich-text run <r>.
std::string itemText(const pugi::xml_node& si) {
    std::string out;
    for (auto c : si.children()) {
        if (localName(c) == "t") out += c.text().get();
        else if (localName(c) == "r") {
            if (auto t = child(c, "t")) out += t.text().get();
        }
    }
    return out;
}

bool builtinDateFormat(unsigned id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A format code is a date when it has date or time letters outside quotes, escapes and
// bracketed parts ("[Red]", "[$-409]"); "[h]" elapsed hours count too.
bool dateFormatCode(std::string_view code) {
    bool quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        else if (c == '\\' || c == '_' || c == '*') ++i;
        else if (c == '[') {
            const auto end = code.find(']', i);
            if (end == std::string_view::npos) return false;
            const auto inner = code.substr(i + 1, end - i - 1);
            if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H' || inner[0] == 'm' || inner[0] == 's')) return true;
            i = end;
        } else {
            const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
        }
    }
    return false;
}

// "B3" -> row 2, column 1.
bool parseRef(std::string_view ref, std::uint32_t& row, std::uint32_t& col) {
    std::size_t i = 0;
    std::uint64_t c = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        c = c * 26 + static_cast<unsigned>(std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        if (c > kMaxCols) return false;
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    std::uint64_t r = 0;
    for (; i < ref.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(ref[i]))) return false;
        r = r * 10 + static_cast<unsigned>(ref[i] - '0');
        if (r > kMaxRows) return false;
    }
    if (r == 0) return false;
    row = static_cast<std::uint32_t>(r - 1);
    col = static_cast<std::uint32_t>(c - 1);
    return true;
}

std::optional<double> parseNumber(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return std::nullopt;
    while (*end == ' ') ++end;
    if (*end) return std::nullopt;
    return v;
}

// Resolves a relationship target against the folder of the part that names it.
std::string resolveTarget(const std::string& base, std::string target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string dir = base;
    for (;;) {
        if (target.rfind("../", 0) == 0) {
            target.erase(0, 3);
            if (!dir.empty()) dir.pop_back();
            const auto slash = dir.rfind('/');
            dir = slash == std::string::npos ? "" : dir.substr(0, slash + 1);
        } else if (target.rfind("./", 0) == 0) {
            target.erase(0, 2);
        } else {
            break;
        }
    }
    return dir + target;
}

class XlsxReader {
public:
    explicit XlsxReader(const Archive& zip) : zip_(zip) {}

    WorkbookRead read() {
        WorkbookRead out;
        std::string err;
        const auto wb = zip_.part("xl/workbook.xml", err);
        if (!wb) {
            out.error = err.empty() ? "the workbook has no xl/workbook.xml" : err;
            return out;
        }
        pugi::xml_document doc;
        if (!parseXml(doc, *wb)) {
            out.error = "xl/workbook.xml is not well-formed";
            return out;
        }
        const auto root = doc.document_element();
        if (auto pr = child(root, "workbookPr")) date1904_ = pr.attribute("date1904").as_bool();

        std::map<std::string, std::string> targets;
        if (const auto rels = zip_.part("xl/_rels/workbook.xml.rels", err)) {
            pugi::xml_document rd;
            if (parseXml(rd, *rels))
                eachChild(rd.document_element(), "Relationship", [&](const pugi::xml_node& r) {
                    targets[r.attribute("Id").value()] = resolveTarget("xl/", r.attribute("Target").value());
                });
        }
        if (!loadSharedStrings(out.error)) return out;
        if (!loadStyles(out.error)) return out;

        std::vector<std::pair<std::string, std::string>> sheets;   // name, part
        eachChild(child(root, "sheets"), "sheet", [&](const pugi::xml_node& s) {
            std::string rid;
            for (auto a : s.attributes()) {
                std::string_view an = a.name();
                if (an == "r:id" || (an.size() > 3 && an.substr(an.size() - 3) == ":id")) rid = a.value();
            }
            const auto it = targets.find(rid);
            sheets.emplace_back(s.attribute("name").value(),
                                it != targets.end() ? it->second : "xl/worksheets/sheet" + std::to_string(sheets.size() + 1) + ".xml");
        });
        for (const auto& [name, part] : sheets) {
            Sheet sheet;
            sheet.name = name;
            if (!readSheet(part, sheet, out.error)) return out;
            out.book.sheets.push_back(std::move(sheet));
        }
        return out;
    }

private:
    bool loadSharedStrings(std::string& error) {
        std::string err;
        const auto text = zip_.part("xl/sharedStrings.xml", err);
        if (!text) {
            if (!err.empty()) error = err;
            return err.empty();
        }
        pugi::xml_document doc;
        if (!parseXml(doc, *text)) {
            error = "xl/sharedStrings.xml is not well-formed";
            return false;
        }
        eachChild(doc.document_element(), "si", [&](const pugi::xml_node& si) { strings_.push_back(itemText(si)); });
        return true;
    }

    bool loadStyles(std::string& error) {
        std::string err;
        const auto text = zip_.part("xl/styles.xml", err);
        if (!text) {
            if (!err.empty()) error = err;
            return err.empty();
        }
        pugi::xml_document doc;
        if (!parseXml(doc, *text)) {
            error = "xl/styles.xml is not well-formed";
            return false;
        }
        const auto root = doc.document_element();
        std::set<unsigned> customDates;
        eachChild(child(root, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
            if (dateFormatCode(f.attribute("formatCode").value())) customDates.insert(f.attribute("numFmtId").as_uint());
        });
        eachChild(child(root, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
            const unsigned id = xf.attribute("numFmtId").as_uint();
            dateStyles_.push_back(customDates.count(id) ? true : (id < 164 && builtinDateFormat(id)));
        });
        return true;
    }

    bool readSheet(const std::string& part, Sheet& sheet, std::string& error) {
        std::string err;
        auto text = zip_.part(part, err);
        if (!text) {
            error = err.empty() ? "sheet \"" + sheet.name + "\" has no part " + part : err;
            return false;
        }
        pugi::xml_document doc;
        if (!parseSheetXml(doc, *text)) {
            error = "sheet \"" + sheet.name + "\" is not well-formed";
            return false;
        }
        std::uint32_t nextRow = 0;
        bool ok = true;
        const std::uint64_t budget = gridMemoryBudget();
        eachChild(child(doc.document_element(), "sheetData"), "row", [&](const pugi::xml_node& rowNode) {
            if (!ok) return;
            std::uint32_t row = nextRow;
            if (auto r = rowNode.attribute("r")) {
                const auto v = r.as_ullong();
                if (v == 0 || v > kMaxRows) {
                    error = "sheet \"" + sheet.name + "\" has a bad row number";
                    ok = false;
                    return;
                }
                row = static_cast<std::uint32_t>(v - 1);
            }
            nextRow = row + 1;
            std::uint32_t nextCol = 0;
            eachChild(rowNode, "c", [&](const pugi::xml_node& c) {
                if (!ok) return;
                std::uint32_t r = row, col = nextCol;
                if (auto ref = c.attribute("r")) {
                    if (!parseRef(ref.value(), r, col)) {
                        error = std::string("sheet \"") + sheet.name + "\" has a bad cell reference \"" + ref.value() + "\"";
                        ok = false;
                        return;
                    }
                }
                if (col >= kMaxCols) {
                    error = "sheet \"" + sheet.name + "\" has too many columns";
                    ok = false;
                    return;
                }
                nextCol = col + 1;
                Cell cell = readCell(c);
                if (cell.kind == CellKind::Empty) return;
                sheet.rows = std::max(sheet.rows, r + 1);
                sheet.cols = std::max(sheet.cols, col + 1);
                sheet.cells.push_back({r, col, std::move(cell)});
                if (!sheetFits(sheet.rows, sheet.cols, sheet.cells.size(), budget)) {
                    error = tooLargeForGrid(sheet.rows);
                    ok = false;
                }
            });
        });
        sheet.cells.shrink_to_fit();
        return ok;
    }

    Cell readCell(const pugi::xml_node& c) const {
        Cell cell;
        const std::string_view type = c.attribute("t").value();
        const auto v = child(c, "v");
        const char* vt = v ? v.text().get() : nullptr;
        if (type == "inlineStr") {
            if (auto is = child(c, "is")) {
                cell.kind = CellKind::Text;
                cell.text = itemText(is);
            }
        } else if (type == "s") {
            const auto index = parseNumber(vt);
            if (index && *index >= 0 && *index < static_cast<double>(strings_.size())) {
                cell.kind = CellKind::Text;
                cell.text = strings_[static_cast<std::size_t>(*index)];
            }
        } else if (type == "str") {
            cell.kind = CellKind::Text;
            cell.text = vt ? vt : "";
        } else if (type == "b") {
            if (vt && *vt) {
                cell.kind = CellKind::Boolean;
                cell.number = std::strcmp(vt, "0") == 0 ? 0 : 1;
                cell.text = cell.number != 0 ? "True" : "False";
            }
        } else if (type == "e") {
            cell.kind = CellKind::Error;
            cell.text = vt ? vt : "";
        } else if (vt) {
            const auto number = parseNumber(vt);
            if (!number) {
                cell.kind = CellKind::Text;
                cell.text = vt;
            } else {
                cell.number = *number;
                const unsigned style = c.attribute("s").as_uint();
                if (style < dateStyles_.size() && dateStyles_[style]) {
                    cell.kind = CellKind::Date;
                    cell.text = serialDateText(*number, date1904_);
                } else {
                    cell.kind = CellKind::Number;
                    cell.text = numberText(*number);
                }
            }
        }
        return cell;
    }

    const Archive& zip_;
    std::vector<std::string> strings_;
    std::vector<bool> dateStyles_;
    bool date1904_ = false;
};

}  // namespace

WorkbookRead readXlsxBytes(const std::string& bytes) {
    WorkbookRead out;
    auto zip = Archive::open(bytes, out.error);
    if (!zip) return out;
    return XlsxReader(*zip).read();
}

WorkbookRead readXlsx(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return WorkbookRead{{}, "cannot open " + file.string()};
    std::string bytes;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return WorkbookRead{{}, "cannot read " + file.string()};
    return readXlsxBytes(bytes);
}

}  // namespace qv::ui::grid
