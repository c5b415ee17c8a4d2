/*
 * Stores the current page count and prints text files through the engine's print interface.
 * rf_print_text finds the file, reads it whole, calls ConfirmPrint and only then passes on the
 * lines with a font and a size. A missing file or a refused confirmation stores false, and
 * otherwise the result is that of PrintTextLines.
 */
#include "library/functions/printing/printing_functions.h"

#include "core/interpreter/dispatch.h"
#include "library/output/print_engine.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace qv::lang {

namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::optional<fs::path> existingFile(const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto p = data::resolveDataPath(name);
    std::error_code ec;
    // With an error code passed in, a path that cannot be examined gives false here instead of an
    // exception.
    if (!p || !fs::is_regular_file(*p, ec)) return std::nullopt;
    return *p;
}

}  // namespace

void rf_get_pagecount(TFuncOps& fo) { SaveInt(core::pagecountGLO(), fo.RecvFld); }

void rf_print_text(TFuncOps& fo) {
    const auto path = existingFile(trimmed(opText(fo, 1)));
    if (!path) return SaveLogical(false, fo.RecvFld);
    std::vector<std::string> lines;
    std::ifstream in(*path, std::ios::binary);
    for (std::string l; std::getline(in, l);) {
        // Binary mode leaves line ends alone and getline cuts at the line feed, so the carriage
        // return of a CR LF pair is still there.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(std::move(l));
    }
    auto& ui = core::printUi();
    if (!ui.ConfirmPrint()) return SaveLogical(false, fo.RecvFld);
    std::string font = trimmed(opText(fo, 2));
    if (font.empty()) font = "Courier New";
    else if (upper(font) == "NONE") font.clear();   // the printer's own font
    std::int32_t size = opInt(fo, 3);
    // This must come before the range test: an operand of 0 becomes 10 points, while 5 or 97
    // becomes 0 below.
    if (size == 0) size = 10;
    // Outside 6..96 the printer font keeps its size.
    if (size < 6 || size > 96) size = 0;
    SaveLogical(ui.PrintTextLines(lines, font, size), fo.RecvFld);
}

void registerPrintingFunctions(core::Dispatch& tables) {
    tables.registerFunction(311, rf_get_pagecount);
    tables.registerFunction(313, rf_print_text);
}

}  // namespace qv::lang
