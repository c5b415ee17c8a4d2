/*
 * Answers the engine's screen requests by passing them on, holding no state of its own. Form work
 * goes to the forms layer inside the windowed part, and program runs go either to the free
 * routines of this namespace or to the current program runner. Refreshes and the validity check
 * first look whether a windowed part is loaded and do without it otherwise. Calls that must return
 * or change something on a form go through forms(), which has no such way out.
 */
#include "screens/programstart/program_screen_services.h"

#include "screens/programstart/program_start.h"
#include "screens/programstart/win_routines.h"
#include "screens/programstart/windowed_part.h"

#include <string>

namespace qv::ui {

namespace {
// Yields a reference, so there is no "not loaded" case to test here. A call that should do nothing
// without forms has to use loadedWindowedPart() instead, as the refreshes do.
core::ScreenServices& forms() { return windowedPart().formScreens(); }
}  // namespace

void ProgramScreenServices::RefreshForm() {
    if (WindowedPart* p = loadedWindowedPart()) p->formScreens().RefreshForm();
}
void ProgramScreenServices::RefreshWinScreen() {
    if (WindowedPart* p = loadedWindowedPart()) p->formScreens().RefreshWinScreen();
}
void ProgramScreenServices::RefreshSingleField(char typ, std::int32_t loc, std::int32_t arrayNum) {
    if (WindowedPart* p = loadedWindowedPart()) p->formScreens().RefreshSingleField(typ, loc, arrayNum);
}
bool ProgramScreenServices::CheckValids() {
    WindowedPart* p = loadedWindowedPart();
    // With no windowed part the answer is true, so a caller waiting for valid fields is not held
    // up by forms that do not exist. The || stops at a null p, which keeps the call behind it from
    // being reached.
    return !p || p->formScreens().CheckValids();
}
std::string ProgramScreenServices::GetWinString(char typ, std::int32_t loc, std::int32_t arrayOfst) {
    return forms().GetWinString(typ, loc, arrayOfst);
}
std::optional<std::vector<std::string>> ProgramScreenServices::GetObjectStrings(std::string_view object,
                                                                               std::string_view property) {
    return forms().GetObjectStrings(object, property);
}
bool ProgramScreenServices::SetObjectStrings(std::string_view object, std::string_view property,
                                             const std::vector<std::string>& lines) {
    return forms().SetObjectStrings(object, property, lines);
}
core::PropOutcome ProgramScreenServices::GetObjectPropInfo(std::string_view object, std::string_view property,
                                                           core::PropKind& kind) {
    return forms().GetObjectPropInfo(object, property, kind);
}
core::PropOutcome ProgramScreenServices::GetObjectPropValue(std::string_view object, std::string_view property,
                                                            core::TProperty& value) {
    return forms().GetObjectPropValue(object, property, value);
}
core::PropOutcome ProgramScreenServices::SetObjectProp(std::string_view object, std::string_view property,
                                                       std::int32_t value) {
    return forms().SetObjectProp(object, property, value);
}
core::PropOutcome ProgramScreenServices::SetObjectProp_2(std::string_view object, std::string_view property,
                                                         double value) {
    return forms().SetObjectProp_2(object, property, value);
}
core::PropOutcome ProgramScreenServices::SetObjectProp_3(std::string_view object, std::string_view property,
                                                         std::string_view value) {
    return forms().SetObjectProp_3(object, property, value);
}
core::PropOutcome ProgramScreenServices::SetObjectPropValue(std::string_view object, std::string_view property,
                                                            char typ, std::int32_t loc) {
    return forms().SetObjectPropValue(object, property, typ, loc);
}
std::string ProgramScreenServices::AddObject(std::string_view name, std::string_view className) {
    return forms().AddObject(name, className);
}

// The ui:: prefix is needed here and below: inside the class the bare name finds the member
// itself, which would then call itself without end.
void ProgramScreenServices::RunWinPrgLoc(std::int32_t position) { ui::RunWinPrgLoc(position); }
void ProgramScreenServices::RunWinPrgLocChain(std::int32_t position) { ui::RunWinPrgLocChain(position); }
void ProgramScreenServices::RunWinPrg() { ui::RunWinPrg(); }
// The view is copied into a std::string because the runner takes one and a string_view does not
// convert by itself. programStart() is asked on each call, so a runner installed later is used at
// once.
void ProgramScreenServices::RunOldPrg(std::string_view programName) { programStart().RunOldPrg(std::string(programName)); }
void ProgramScreenServices::RunNewPrg(std::string_view programName) { programStart().RunNewPrg(std::string(programName)); }
void ProgramScreenServices::r_win_quit() { ui::r_win_quit(); }
bool ProgramScreenServices::CheckBoolRetValue() { return ui::CheckBoolRetValue(); }

// Built on the first call; later calls return the same object.
ProgramScreenServices& programScreenServices() {
    static ProgramScreenServices services;
    return services;
}

}  // namespace qv::ui
