/*
 * Gives programs access to the objects on their screen: reading and setting properties, editing
 * string lists, loading a web page into a list and running validity checks. Object and property
 * names are trimmed at the end and put in upper case, then passed to the screen services, which do
 * the lookup. A list edit fetches the lines, changes them and hands the whole list back, so
 * nothing is kept here between calls. Results go to the receiving field, whose kind of value
 * depends on the function and, for lists, on the action.
 */
#include "library/functions/objects/object_functions.h"

#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "data/dictionary/dict_globals.h"
#include "platform/files/whole_file.h"
#include "core/services/screen_services.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "library/functions/objects/web_page.h"
#include "platform/codepage/codepage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace qv::lang {

namespace {

// Operands may be padded with spaces or NULs, so both are cut from the end; leading spaces stay.
// The cast to unsigned char is needed because toupper is undefined for negative values.
std::string upperTrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void rf_get_obj_prop(TFuncOps& fo) {
    const std::string object = upperTrimmed(opString(fo, 1));
    const std::string property = upperTrimmed(opString(fo, 2));
    core::TProperty value;
    const core::PropOutcome r = core::screenServices().GetObjectPropValue(object, property, value);
    // The type letter chooses how the value is saved. A property that was not found and one of any
    // other type both end in the fixed text below.
    if (r == core::PropOutcome::Found && value.Typ == 'S') return SaveAlpha(value.Str, value.Str.size(), fo.RecvFld);
    if (r == core::PropOutcome::Found && value.Typ == 'I') return SaveRec(value.Val, fo.RecvFld);
    if (r == core::PropOutcome::Found && value.Typ == 'B') return SaveLogical(value.Val != 0, fo.RecvFld);
    static constexpr std::string_view kNoValue = "No Value Returned";
    SaveAlpha(kNoValue, kNoValue.size(), fo.RecvFld);
}

void rf_set_obj_prop(TFuncOps& fo) {
    const std::string object = upperTrimmed(opString(fo, 1));
    const std::string property = upperTrimmed(opString(fo, 2));
    // The value goes in by the property's kind, read through the frame's operand readers.
    core::PropKind kind = core::PropKind::Other;
    // The kind is asked for first because it decides whether operand 3 is read as a number or as
    // text. If the lookup fails nothing is set, and its outcome is the answer.
    core::PropOutcome r = core::screenServices().GetObjectPropInfo(object, property, kind);
    if (r == core::PropOutcome::Found) {
        // An enumeration takes its ordinal.
        if (kind == core::PropKind::Integer || kind == core::PropKind::Boolean || kind == core::PropKind::Enumeration)
            r = core::screenServices().SetObjectProp(object, property, opInt(fo, 3));
        else if (kind == core::PropKind::Text) {
            std::string text = opString(fo, 3);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
            r = core::screenServices().SetObjectProp_3(object, property, text);
        }
    }
    SaveRec(static_cast<std::int32_t>(r), fo.RecvFld);
}

void rf_get_form_name(TFuncOps& fo) {
    core::TPrgData& prg = framePrg();
    // A program without a window form gets an empty name.
    const std::string name = prg.WinForm ? prg.WinForm->formName() : std::string();
    SaveAlpha(name, name.size(), fo.RecvFld);
}

namespace {

// CR, LF and CR LF each end one line. "a\n\nb" gives three lines with an empty one in the middle,
// while "a\r\n" gives just one, because a final break starts no further line. Empty text gives no
// lines.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty
            // line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A string list sorts and finds without regard to case, as the code page folds it.
bool lessNoCase(const std::string& a, const std::string& b) {
    return platform::cp1252ToUpper(a) < platform::cp1252ToUpper(b);
}

// Breaks go between lines only, so three lines have two breaks and none at the end; whoever needs
// a closing break adds it.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string all;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) all += "\r\n";
        all += lines[i];
    }
    return all;
}

}  // namespace

void rf_strings(TFuncOps& fo) {
    const std::string object = upperTrimmed(opString(fo, 1));
    const std::string property = upperTrimmed(opString(fo, 2));
    const std::int32_t action = opInt(fo, 3);
    auto& ss = core::screenServices();
    auto lines = ss.GetObjectStrings(object, property);
    // An object or property without a string list answers false, whatever the action.
    if (!lines) return SaveLogical(false, fo.RecvFld);
    auto count = [&] { return static_cast<std::int32_t>(lines->size()); };
    // Ends the editing actions from 104 to 110: it hands the list back and answers with the new
    // count. An edit that returned without it would be lost, since the screen would not be told.
    auto store = [&] {
        ss.SetObjectStrings(object, property, *lines);
        SaveRec(count(), fo.RecvFld);
    };
    switch (action) {
        case 101: return SaveRec(count(), fo.RecvFld);
        case 102: {
            const std::int32_t n = opInt(fo, 5);
            // Line numbers start at 1, so n reads index n - 1. Zero, negative numbers and those
            // past the end give an empty line.
            const std::string line = n >= 1 && n <= count() ? (*lines)[static_cast<std::size_t>(n - 1)] : std::string();
            return SaveAlpha(line, line.size(), fo.RecvFld);
        }
        case 103: {
            const std::string all = joinLines(*lines);
            return SaveAlpha(all, all.size(), fo.RecvFld);
        }
        case 104: {
            const std::int32_t n = opInt(fo, 5);
            // A number outside the list changes nothing, but the list is still handed back and its
            // count returned.
            if (n >= 1 && n <= count()) (*lines)[static_cast<std::size_t>(n - 1)] = opTextNoTrim(fo, 4);
            return store();
        }
        case 105: *lines = splitLines(opTextNoTrim(fo, 4)); return store();
        case 106: lines->clear(); return store();
        case 107: lines->push_back(opTextNoTrim(fo, 4)); return store();
        case 108: {
            const std::int32_t n = opInt(fo, 5);
            // The range test comes first because erasing at or past the end is undefined.
            if (n >= 1 && n <= count()) lines->erase(lines->begin() + (n - 1));
            return store();
        }
        case 109: {
            const std::int32_t n = opInt(fo, 5);
            // The text goes in before line n. In a list of two, 2 puts it between them and 3 does
            // nothing; adding at the end is action 107.
            if (n >= 1 && n <= count()) lines->insert(lines->begin() + (n - 1), opTextNoTrim(fo, 4));
            return store();
        }
        case 110: {
            // If the path does not resolve or the file cannot be read, the lines stay as they were
            // and the answer is the old count.
            if (const auto path = data::dataPathResolver().resolve(opText(fo, 4)))
                if (const auto text = platform::readWholeFile(*path)) *lines = splitLines(*text);
            return store();
        }
        case 111: {
            const auto path = data::dataPathResolver().resolve(opText(fo, 4));
            if (path) {
                // Written beside and renamed, so a failed write leaves the old file.
                const std::filesystem::path target(*path);
                const std::filesystem::path part = target.string() + ".part";
                {
                    // The inner block matters: leaving it flushes and closes the stream, so the
                    // content is written out before the rename.
                    std::ofstream out(part, std::ios::binary | std::ios::trunc);
                    out << joinLines(*lines);
                    // joinLines leaves the last line open, so its break is added here, and an
                    // empty last line survives being read back by 110. An empty list makes an
                    // empty file.
                    if (!lines->empty()) out << "\r\n";
                }
                std::error_code ec;
                std::filesystem::rename(part, target, ec);
                // After a failed rename the partial file is removed, so it is not left beside the
                // target.
                if (ec) std::filesystem::remove(part, ec);
            }
            std::error_code ec;
            return SaveLogical(path && std::filesystem::exists(*path, ec), fo.RecvFld);
        }
        case 112:
            // Stable, so lines that differ only in case keep their relative order. The sorted list
            // is handed back because 113 searches it as it stands. The answer is a logical, not
            // the count.
            std::stable_sort(lines->begin(), lines->end(), lessNoCase);
            ss.SetObjectStrings(object, property, *lines);
            return SaveLogical(true, fo.RecvFld);
        // On a list sorted by 112: where the text is, or where it would go.
        case 113: {
            // A binary search, valid only if the list is ordered by the same compare as in 112.
            // With "apple" and "pear", "PEAR" gives 2, "banana" also gives 2 and "zoo" gives 3.
            // The position alone does not tell a hit from a place to insert, so the caller has to
            // compare the line.
            const auto at = std::lower_bound(lines->begin(), lines->end(), opTextNoTrim(fo, 4), lessNoCase);
            return SaveRec(static_cast<std::int32_t>(at - lines->begin()) + 1, fo.RecvFld);
        }
        default: return;
    }
}

// The browser's page goes into the first string list the other component has.
void rf_get_websource(TFuncOps& fo) {
    const std::string browser = upperTrimmed(opString(fo, 1));
    const std::string target = upperTrimmed(opString(fo, 2));
    auto& ss = core::screenServices();
    std::string property;
    // LINES is tried before ITEMS, so it wins when the component has both.
    for (const char* p : {"LINES", "ITEMS"})
        if (ss.GetObjectStrings(target, p)) {
            property = p;
            break;
        }
    // The target is written only by the last statement. A missing list, a missing or non-text URL
    // and a failed fetch each return before it and leave the old lines in place.
    if (property.empty()) return;
    core::TProperty url;
    if (ss.GetObjectPropValue(browser, "URL", url) != core::PropOutcome::Found || url.Typ != 'S') return;
    std::string address = url.Str;
    while (!address.empty() && address.back() == ' ') address.pop_back();
    const auto page = fetchWebPage(address);
    if (!page) return;
    ss.SetObjectStrings(target, property, splitLines(bodyInnerHtml(*page)));
}

void rf_valid_check(TFuncOps& fo) { SaveLogical(core::screenServices().CheckValids(), fo.RecvFld); }

void rf_grid_valid_check(TFuncOps& fo) {
    SaveLogical(core::screenServices().GridValidCheck(upperTrimmed(opString(fo, 1))), fo.RecvFld);
}

void registerObjectFunctions(core::Dispatch& tables) {
    tables.registerFunction(kGetObjPropNumber, rf_get_obj_prop);
    tables.registerFunction(kSetObjPropNumber, rf_set_obj_prop);
    tables.registerFunction(kGetFormNameNumber, rf_get_form_name);
    tables.registerFunction(kStringsNumber, rf_strings);
    tables.registerFunction(kGetWebSourceNumber, rf_get_websource);
    tables.registerFunction(kValidCheckNumber, rf_valid_check);
    tables.registerFunction(kGridValidCheckNumber, rf_grid_valid_check);
}

}  // namespace qv::lang
