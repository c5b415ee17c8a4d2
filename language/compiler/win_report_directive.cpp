// #WINREPORT: the template is loaded once at compile time so that every field it prints is
// declared (or found in the dictionary) before the program runs.
#include "core/errors/error_report.h"
#include "language/compiler/report_template_reader.h"
#include "language/compiler/rt_compile_messages.h"
#include "language/compiler/rt_compiler.h"
#include "platform/paths/windows_name.h"

#include <algorithm>
#include <cctype>

namespace qv::lang {

namespace {

ReportTemplateReader installedReader = nullptr;

std::string upperTrimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace

void setReportTemplateReader(ReportTemplateReader reader) { installedReader = reader; }
ReportTemplateReader reportTemplateReader() { return installedReader; }

// The name is settled in steps: matching outer quotes come off, the extension is replaced, and a
// name without a directory gets SourcePath in front. The reader then returns the template's field
// texts, and each one goes through CheckFieldName().
void TRTCompilerFull::LoadWinRept(std::string name) {
    // The size test keeps a lone quote character, which is both front and back, from being cut as
    // if it were a pair.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    const bool developer = policy_.winReportHardErrors;
    // This flag ties two choices together: the RCY extension here, and below whether the reader
    // gets the phrase or an empty one.
    const bool enciphered = developer && directives_.formsPhrase.has_value();
    name = platform::changeWindowsExtension(name, enciphered ? "RCY" : "RTM");
    if (platform::splitWindowsName(name).directory.empty()) name = SourcePath + name;
    if (!installedReader) {
        CompileError(rtcomp_msg::NoTemplateReader, name);
        return;
    }
    std::optional<std::filesystem::path> file;
    if (auto p = resolver_.resolve(name)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(*p, ec)) file = *p;
    }
    if (!file) {
        if (developer) CompileError(rtcomp_msg::ReportNotLoadedDev, name);
        else core::DoErrMsgBox(std::string(rtcomp_msg::ReportNotFound) + name, rtcomp_msg::ReportNotFoundCaption, true);
        return;
    }
    auto fields = installedReader(*file, enciphered ? std::string_view(*directives_.formsPhrase) : std::string_view());
    if (!fields) {
        CompileError(developer ? rtcomp_msg::ReportNotLoadedDev : rtcomp_msg::ReportNotLoaded, name);
        return;
    }
    for (const std::string& f : *fields) {
        // Text from the first brace on is dropped, so "TOTAL{x}" is checked as TOTAL; without a
        // brace, find() gives npos and substr() keeps the whole text.
        const std::string field = upperTrimmed(f.substr(0, f.find('{')));
        CheckFieldName(field);
    }
}

// Looks up the field name before any subscript is judged, so "ITEM[12]" first resolves ITEM and
// then tests 12 against its array size. Blank texts and NONE name no field.
void TRTCompilerFull::CheckFieldName(std::string_view text) {
    const std::string whole = upperTrimmed(text);
    if (whole.empty() || whole == "NONE") return;
    const auto open = whole.find('[');
    const std::string name = upperTrimmed(whole.substr(0, open));
    const std::int32_t index = FindFieldComp(name);
    if (open == std::string::npos) return;
    std::string element = whole.substr(open + 1);
    if (!element.empty() && element.back() == ']') element.pop_back();
    element = upperTrimmed(element);
    if (!element.empty() && element[0] >= '1' && element[0] <= '9') {
        // At most nine digits are let through, so std::stoi below cannot overflow: 999999999 still
        // fits an int.
        if (element.size() > 9 || !std::all_of(element.begin(), element.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            CompileError(rtcomp_msg::ScreenFieldIndexNotInteger, whole);
            return;
        }
        if (index < 0) return;
        const core::TFldSpec spec = target_->field(index);
        if (spec.Typ != 0 && spec.ArrayNum < std::stoi(element))
            CompileError(rtcomp_msg::ScreenFieldIndexTooLarge, whole);
        return;
    }
    // A subscript that is not a number is a field too: "ITEM[ROW]" looks up ITEM and then ROW.
    if (!element.empty()) FindFieldComp(element);
}

}  // namespace qv::lang
