/*
 * Turns calls into text lines through join and appends them to calls, in the order they arrive,
 * then returns the field the test has set as the answer. The property calls except
 * SetObjectPropValue are passed on to the attached registry after they are logged. A few plain
 * getters (page count, colours and the list values) answer without logging, so reading them does
 * not disturb an expected sequence. Only ChgInQELPrg changes an answer field by itself.
 */
#include "tests/support/recording_screen_services.h"

#include <algorithm>

namespace qv::test {
namespace {

// Ends the overload set for calls without arguments: the line is the bare name, with no trailing
// blank.
std::string join(std::string_view name) { return std::string(name); }

// Builds "name arg1 arg2", one blank before each argument. Taking First separately demands at
// least one argument, so a lone name goes to the plain overload.
template <typename First, typename... Rest>
std::string join(std::string_view name, const First& first, const Rest&... rest) {
    std::string line(name);
    // The parameter is a const reference, so its type is decayed before the comparisons; otherwise
    // none of the type tests would match.
    auto add = [&line](const auto& value) {
        line += ' ';
        using T = std::decay_t<decltype(value)>;
        // The order matters: char and bool are arithmetic types too, and would print as numbers if
        // the arithmetic branch came first, 'A' as 65 and true as 1. A double gets the six
        // decimals of std::to_string, so 1.5 becomes "1.500000". Enums print their number as
        // unsigned 32 bits, and whatever is left must convert to a string_view.
        if constexpr (std::is_same_v<T, char>)
            line += value;
        else if constexpr (std::is_same_v<T, bool>)
            line += value ? "true" : "false";
        else if constexpr (std::is_arithmetic_v<T>)
            line += std::to_string(value);
        else if constexpr (std::is_enum_v<T>)
            line += std::to_string(static_cast<std::uint32_t>(value));
        else
            line += std::string_view(value);
    };
    add(first);
    (add(rest), ...);
    return line;
}

}  // namespace

using core::PropOutcome;

void RecordingScreenServices::RefreshForm() { calls.push_back(join("RefreshForm")); }
void RecordingScreenServices::RefreshWinScreen() { calls.push_back(join("RefreshWinScreen")); }
void RecordingScreenServices::RefreshSingleField(char typ, std::int32_t loc, std::int32_t arrayNum) {
    calls.push_back(join("RefreshSingleField", typ, loc, arrayNum));
}
// The line is logged before the hook runs, so calls the hook makes on this object follow it in the
// list. A negative position is logged, as "RunWinPrgLoc -1", but does not reach the hook.
void RecordingScreenServices::RunWinPrgLoc(std::int32_t position) {
    calls.push_back(join("RunWinPrgLoc", position));
    if (position >= 0 && onRunWinPrgLoc) onRunWinPrgLoc(position);
}
// Only logs; onRunWinPrgLoc is not called for a chained run.
void RecordingScreenServices::RunWinPrgLocChain(std::int32_t position) {
    calls.push_back(join("RunWinPrgLocChain", position));
}
void RecordingScreenServices::RunWinPrg() { calls.push_back(join("RunWinPrg")); }
void RecordingScreenServices::RunOldPrg(std::string_view programName) { calls.push_back(join("RunOldPrg", programName)); }
void RecordingScreenServices::RunNewPrg(std::string_view programName) { calls.push_back(join("RunNewPrg", programName)); }
void RecordingScreenServices::CreateBaseForm() { calls.push_back(join("CreateBaseForm")); }
// Logs whether a previous program was given, not which one, since a pointer value would differ
// between runs: "CreateBaseWindow true".
void RecordingScreenServices::CreateBaseWindow(core::TPrgData* previous) {
    calls.push_back(join("CreateBaseWindow", previous != nullptr));
}
// The program argument is left out of the line; the answer is the same for whichever program is
// asked about.
bool RecordingScreenServices::CheckChainWaiting(core::TPrgData&) {
    calls.push_back(join("CheckChainWaiting"));
    return chainWaiting;
}
void RecordingScreenServices::r_win_quit() { calls.push_back(join("r_win_quit")); }
bool RecordingScreenServices::CheckBoolRetValue() {
    calls.push_back(join("CheckBoolRetValue"));
    return boolRetValue;
}
// Keeps a nesting count that stops at zero: raise, lower, lower gives 1, 0, 0, and the next raise
// gives 1 again.
void RecordingScreenServices::ChgInQELPrg(bool raise) {
    calls.push_back(join("ChgInQELPrg", raise));
    inQELPrg = std::max(0, inQELPrg + (raise ? 1 : -1));
}
void RecordingScreenServices::DisplayList(std::int32_t pages) { calls.push_back(join("DisplayList", pages)); }
void RecordingScreenServices::DisplayCRLF() { calls.push_back(join("DisplayCRLF")); }
void RecordingScreenServices::StartNewPage() { calls.push_back(join("StartNewPage")); }
std::string RecordingScreenServices::GetPrinterName() {
    calls.push_back(join("GetPrinterName"));
    return printerName;
}
void RecordingScreenServices::LoadPrintDriver(std::string_view driverName) {
    calls.push_back(join("LoadPrintDriver", driverName));
}
void RecordingScreenServices::r_print_archive(std::string_view fileName) {
    calls.push_back(join("r_print_archive", fileName));
}
// Not logged; the test sees only the effect of the value.
std::uint16_t RecordingScreenServices::pagecountGLO() { return pageCount; }
// When no line is found the buffer is left untouched. Otherwise it is cleared first, so that no
// old characters remain behind a shorter text.
bool RecordingScreenServices::GetFormatLine(std::int32_t lineNumber, std::span<char> buffer) {
    calls.push_back(join("GetFormatLine", lineNumber));
    if (!formatLineFound) return false;
    std::fill(buffer.begin(), buffer.end(), '\0');
    // Copies no more than fits: "ABCDE" fills a buffer of 8 with five letters and three zeros, but
    // a buffer of 3 gets "ABC" and no terminating zero.
    std::copy_n(formatLine.begin(), std::min(formatLine.size(), buffer.size()), buffer.begin());
    return true;
}
void RecordingScreenServices::DoShowPline(core::TPrgData&) { calls.push_back(join("DoShowPline")); }
// Does no formatting: the arguments are logged and the preset text comes back. A value of 1.5 with
// sizes 10 and 8, picture 0 and 2 decimals logs "DoFieldFormat 1.500000 10 8 0 2".
std::string RecordingScreenServices::DoFieldFormat(double value, std::int32_t displaySize, std::int32_t internalSize,
                                                   std::int32_t pictureLoc, std::int32_t decimals) {
    calls.push_back(join("DoFieldFormat", value, displaySize, internalSize, pictureLoc, decimals));
    return fieldFormat;
}
// The text is logged unquoted, so its own blanks look like separators: "DisplayErrMsg Not found
// true 5".
void RecordingScreenServices::DisplayErrMsg(std::string_view errMsg, bool wait, std::int32_t howLong) {
    calls.push_back(join("DisplayErrMsg", errMsg, wait, howLong));
}
bool RecordingScreenServices::CheckValids() {
    calls.push_back(join("CheckValids"));
    return checkValids;
}
bool RecordingScreenServices::GridValidCheck(std::string_view gridName) {
    calls.push_back(join("GridValidCheck", gridName));
    return gridValid;
}
// Without a registry the answer is NoSuchObject and kind keeps the value the caller gave it; the
// call is logged either way.
PropOutcome RecordingScreenServices::GetObjectPropInfo(std::string_view object, std::string_view property,
                                                       core::PropKind& kind) {
    calls.push_back(join("GetObjectPropInfo", object, property));
    return properties ? properties->propertyKind(object, property, kind) : PropOutcome::NoSuchObject;
}
PropOutcome RecordingScreenServices::GetObjectPropValue(std::string_view object, std::string_view property,
                                                        core::TProperty& value) {
    calls.push_back(join("GetObjectPropValue", object, property));
    return properties ? properties->getProperty(object, property, value) : PropOutcome::NoSuchObject;
}
PropOutcome RecordingScreenServices::SetObjectProp(std::string_view object, std::string_view property,
                                                   std::int32_t value) {
    calls.push_back(join("SetObjectProp", object, property, value));
    return properties ? properties->setProperty(object, property, value) : PropOutcome::NoSuchObject;
}
// Logs the value as a double, so 2 appears as "2.000000" here but as "2" from SetObjectProp.
PropOutcome RecordingScreenServices::SetObjectProp_2(std::string_view object, std::string_view property,
                                                     double value) {
    calls.push_back(join("SetObjectProp_2", object, property, value));
    return properties ? properties->setProperty(object, property, value) : PropOutcome::NoSuchObject;
}
PropOutcome RecordingScreenServices::SetObjectProp_3(std::string_view object, std::string_view property,
                                                     std::string_view value) {
    calls.push_back(join("SetObjectProp_3", object, property, value));
    return properties ? properties->setProperty(object, property, value) : PropOutcome::NoSuchObject;
}
// Does not consult the registry, not even for the object's existence: an attached registry alone
// makes the answer Found. The type letter and location are logged as given, so a test checks those
// rather than a changed property.
PropOutcome RecordingScreenServices::SetObjectPropValue(std::string_view object, std::string_view property,
                                                        char valueTyp, std::int32_t valueLoc) {
    calls.push_back(join("SetObjectPropValue", object, property, valueTyp, valueLoc));
    return properties ? PropOutcome::Found : PropOutcome::NoSuchObject;
}
std::string RecordingScreenServices::AddObject(std::string_view name, std::string_view className) {
    calls.push_back(join("AddObject", name, className));
    return addedObject;
}
std::string RecordingScreenServices::GetWinString(char typ, std::int32_t loc, std::int32_t arrayOfst) {
    calls.push_back(join("GetWinString", typ, loc, arrayOfst));
    return winString;
}
// Logs the name before the handle, while CreateScreen logs the handle first; expected lines must
// follow each order.
bool RecordingScreenServices::CheckAndLoadForm(std::string_view formName, core::TQELFormHandle form) {
    calls.push_back(join("CheckAndLoadForm", formName, form));
    return formLoads;
}
void RecordingScreenServices::CreateScreen(core::TQELFormHandle form, std::string_view formName, bool disableCurrent) {
    calls.push_back(join("CreateScreen", form, formName, disableCurrent));
}
void RecordingScreenServices::ClearCurrLoc(core::TWindowHandle window) { calls.push_back(join("ClearCurrLoc", window)); }
void RecordingScreenServices::ClrScr(core::TWindowHandle window) { calls.push_back(join("ClrScr", window)); }
void RecordingScreenServices::DoSetEnabled(core::TWindowHandle window, bool enabled) {
    calls.push_back(join("DoSetEnabled", window, enabled));
}
// The colours are the same for every window, and asking for them is not logged.
std::uint32_t RecordingScreenServices::GetBkgColor(core::TWindowHandle) { return bkgColor; }
std::uint32_t RecordingScreenServices::GetTextColor(core::TWindowHandle) { return textColor; }
void RecordingScreenServices::BringWindowToFront(core::TWindowHandle window) {
    calls.push_back(join("BringWindowToFront", window));
}
void RecordingScreenServices::FreeWindow(core::TWindowHandle window) { calls.push_back(join("FreeWindow", window)); }
// These list getters are not logged either.
std::int32_t RecordingScreenServices::ListLineNum() { return listLineNum; }
char RecordingScreenServices::ListAction() { return listAction; }
std::string RecordingScreenServices::ListChrs() { return listChrs; }

}  // namespace qv::test
