/*
 * Carries out the form commands of Windows-style programs and the function that shows a form
 * modally. Each handler takes no program argument: it gets the current one from program(), reads
 * its operands at fixed offsets of the command line, and then works on the program's current form,
 * WinForm, or on one it finds by name in ScrnArray. Handlers can run program routines or close
 * forms, so those that go on afterwards check that the program or form still exists.
 * registerFormCommands ties them to their numbers and installs the menu and picture operations.
 */
#include "screens/windowed/form_commands.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/traps/trap_operations.h"
#include "controls/grid/grid_controller.h"
#include "screens/gridbind/grid_forms.h"
#include "core/streams/binary_stream.h"
#include "data/dbfile/btrv.h"
#include "data/dictionary/dict_globals.h"
#include "data/store/file_mgr_store.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/functions/numbers/numeric_functions.h"
#include "library/functions/system/system_functions.h"
#include "platform/files/whole_file.h"
#include "platform/host.h"
#include "screens/forms/form_component.h"
#include "screens/forms/form_files.h"
#include "screens/forms/form_hub.h"
#include "screens/forms/form_menus.h"
#include "screens/forms/form_save.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/picture_data.h"
#include "screens/forms/qel_form.h"
#include "screens/objectrefs/object_refs.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/key_buttons.h"
#include "screens/windowed/form_programs.h"
#include "screens/programstart/program_start.h"
#include "screens/programstart/win_routines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace qv::ui {

using core::PrgData;
using core::TPrgData;

namespace {

// Strips trailing blanks and zero bytes, the padding of fixed-length fields; leading blanks stay
// part of the value.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Null when no program is current or the pointer no longer names a live one; handlers then do
// nothing.
TPrgData* program() {
    TPrgData* prg = PrgData;
    return prg && core::isLiveProgram(prg) ? prg : nullptr;
}

// An operand type of zero means the operand was left out. It reads as an empty string here and as
// 0 in number(), so callers cannot tell a missing operand from an empty or zero one.
std::string text(TPrgData& prg, std::int32_t offset) { return prg.GetSLTyp(offset) ? trim(prg.GetSLString(offset)) : std::string(); }
std::int32_t number(TPrgData& prg, std::int32_t offset) { return prg.GetSLTyp(offset) ? prg.GetSLInt(offset) : 0; }

// Null for a null pointer as well as for a form of another class, so one test after the call
// covers both.
TQELForm* formOf(core::ProgramForm* f) { return dynamic_cast<TQELForm*>(f); }

// The form a USE_FORM operand names stands in for the current form while the command runs.
class UseForm {
public:
    // The reference is matched against the program's own forms by address and is not followed, so
    // a stale reference or one to another program's form leaves the current form in place.
    UseForm(TPrgData& prg, std::int32_t ref) : prg_(prg), saved_(prg.WinForm) {
        if (ref == 0) return;
        auto* wanted = static_cast<core::ProgramForm*>(referenced(ref));
        for (const auto& f : prg.ScrnArray)
            if (f.get() == wanted) prg.WinForm = wanted;
    }
    ~UseForm() {
        // The command may have ended the program or closed the earlier form, so the old pointer
        // goes back only if both still exist.
        if (!core::isLiveProgram(&prg_)) return;
        for (const auto& f : prg_.ScrnArray)
            if (f.get() == saved_) prg_.WinForm = saved_;
    }
    UseForm(const UseForm&) = delete;
    UseForm& operator=(const UseForm&) = delete;

private:
    TPrgData& prg_;
    core::ProgramForm* saved_;
};

// The names of a list operand (each element read as text), upper-cased.
std::vector<std::string> nameList(TPrgData& prg, std::int32_t offset) {
    std::vector<std::string> names;
    for (const core::TSpecLinePtr& item : oldstyle::listOperandRefs(prg, prg.GetSLInfo(offset)))
        names.push_back(upper(trim(prg.GetString(item.Typ, item.Loc))));
    return names;
}

bool isWindowControl(const FormComponent& c) { return c.widget() != nullptr; }

// Names in the list get the opposite state. Disabling with OK in the list leaves OK enabled and
// the rest disabled; enabling with the same list disables only OK.
void enableAll(TQELForm& form, const std::vector<std::string>& except, bool enable) {
    for (const auto& c : form.components()) {
        if (!isWindowControl(*c)) continue;
        const bool listed = std::find(except.begin(), except.end(), upper(c->name())) != except.end();
        const bool on = listed ? !enable : enable;
        // Through the property where the class has one, so that programs read it back.
        if (!c->properties().find("Enabled") || c->setProperty("Enabled", core::StreamValue::ofBool(on)) != SetOutcome::Ok)
            c->widget()->setEnabled(on);
    }
}

void r_post_msg() {
    TPrgData* prg = program();
    if (!prg) return;
    TQELForm* form = formOf(prg->WinForm);
    // The label becomes a position now, while the program that posted it is current; the routine
    // itself runs later. An unknown label gives a negative position and posts nothing.
    const std::int32_t pos = prg->GetLabelByName(upper(text(*prg, 0)));
    if (form && pos >= 0) form->postAfterRoutine(pos);
}

// LOAD_PICTURE in a Windows-style program: the picture file into the named image of the form.
// A file that cannot be read as a picture leaves the image as it was.
void loadFormPicture(TPrgData& prg) {
    TQELForm* form = formOf(prg.WinForm);
    FormComponent* image = form ? form->findComponent(upper(text(prg, 0))) : nullptr;
    if (!image || image->className() != "TImage") {
        core::DoWarnErrDirect("You must supply a TImage object for the LOAD_PICTURE command.");
        return;
    }
    const std::string name = text(prg, 5);
    if (name.empty()) {
        core::DoWarnErrDirect("You must supply a file name for the LOAD_PICTURE command.");
        return;
    }
    const auto path = data::resolveDataPath(name);
    // An unresolved path, an unreadable file and an unknown picture format all end up as an empty
    // picture, so one test and one message cover the three.
    const std::optional<std::string> bytes = path ? platform::readWholeFile(*path) : std::nullopt;
    const std::string picture = bytes ? pictureData(*bytes) : std::string();
    if (picture.empty()) {
        core::DoWarnErrDirect("The picture file " + name + " cannot be loaded.");
        return;
    }
    image->setProperty("Picture.Data", core::StreamValue::ofBinary(picture));
}

// WMENU: a Windows-style program's form pops its named pop-up menu up at AT (client position).
void r_wmenu() {
    TPrgData* prg = program();
    if (!prg || !prg->WinPrg) return;
    // Without an AT operand the menu is asked for at 0, 0.
    const TPrgData::Point at = prg->GetSLTyp(5) ? prg->GetSLAt(5) : TPrgData::Point{};
    (void)requestPopupMenu(*prg, upper(text(*prg, 0)), at.X, at.Y);
}

// The name with its extension replaced (a Windows name: either separator).
std::string withExtension(const std::string& name, const std::string& ext) {
    // A dot counts as the start of an extension only after the last separator. With ".dfm",
    // "form.old" becomes "form.dfm", while "dir.x\form" becomes "dir.x\form.dfm" because its dot
    // belongs to the folder.
    const std::size_t sep = name.find_last_of("\\/");
    const std::size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    return (hasExt ? name.substr(0, dot) : name) + ext;
}

bool fileExistsFM(const std::string& name) {
    // With a database object open its dictionary takes part in the lookup; without one only the
    // resolved path is tested.
    if (data::Btrv) return data::FileExistsFM(data::Btrv->dictionary(), name);
    const auto path = data::resolveDataPath(name);
    std::error_code ec;
    return path && std::filesystem::exists(*path, ec);
}

// Written beside and moved in, so that a failed save leaves the old file whole.
bool writeFormFile(const std::string& name, const std::string& bytes, std::string& reason) {
    const auto path = data::resolveDataPath(name);
    if (!path) {
        reason = path.error();
        return false;
    }
    // The suffix is added to the full name, so form.dfm is written as form.dfm.part in the same
    // folder and the rename stays within one file system.
    std::filesystem::path part = *path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test makes a failure of the last flush count as a failed write.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(part, ec);
            reason = "it cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, *path, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        reason = ec.message();
        return false;
    }
    return true;
}

void r_save_form() {
    TPrgData* prg = program();
    if (!prg) return;
    std::string to = text(*prg, 5);
    if (to.empty()) {
        core::DoWarnErrDirect("You didn't include a save to file name.  The form will not be saved.");
        return;
    }
    to = withExtension(to, ".dfm");
    const std::string formName = text(*prg, 0);
    TQELForm* form = nullptr;
    // The search does not stop at the first match, so of several open forms with the same name the
    // last in ScrnArray is saved.
    for (const auto& f : prg->ScrnArray)
        if (core::sameName(f->formName(), formName)) form = formOf(f.get());
    if (!form) {
        core::DoWarnErrDirect("The form name: " + formName + " was not found in the list of active forms " +
                              "and will not be saved.");
        return;
    }
    // The question comes after the form has been found, so the user is not asked about a save that
    // cannot happen. Any answer but Yes leaves the file alone.
    if (fileExistsFM(to)) {
        platform::MessageBoxRequest box;
        box.caption = "FM exists confirmation";
        box.text = "The file " + to + " already exists.  Do you want to overwrite?";
        box.buttons = platform::MsgButtons::YesNo;
        box.icon = platform::MsgIcon::Question;
        box.topmost = true;
        if (platform::host().showMessage(box) != platform::MsgResult::Yes) return;
    }
    std::string reason;
    if (!writeFormFile(to, core::writeBinaryStream(liveFormTree(*form)), reason))
        core::DoWarnErrDirect("The form could not be saved to " + to + ": " + reason);
}

void r_refresh_form() { RefreshWinScreen(); }

void r_set_focus() {
    TPrgData* prg = program();
    TQELForm* form = prg ? formOf(prg->WinForm) : nullptr;
    if (!form) return;
    FormComponent* c = form->findComponent(text(*prg, 0));
    if (!c || !c->widget()) return;
    // Setting the focus on a control that already has it causes no focus event, so the control is
    // entered directly in that case.
    if (form->LastFld == c && c->widget()->hasFocus()) FldEnter(*form, *c);
    else c->widget()->setFocus(Qt::OtherFocusReason);
    // Without a focus change (a window not active) the control is still entered.
    if (form->LastFld != c) FldEnter(*form, *c);
}

void r_set_object() {
    TPrgData* prg = program();
    if (!prg) return;
    // Operands by offset: 0 object, 5 property, 10 and 11 the type and location of the value, 15
    // the form to use instead of the current one.
    const std::string object = upper(text(*prg, 0)), property = upper(text(*prg, 5));
    UseForm use(*prg, number(*prg, 15));
    if (property == "BORDERICONS") {
        TQELForm* form = formOf(prg->WinForm);
        if (!form) return;
        // Border icons belong to the form itself, so the object name plays no part. The program's
        // codes map to bit sets: 0 gives 0, 2 gives 3, 3 gives 5, 4 gives 1, and any other number
        // gives all three bits, 7.
        switch (number(*prg, 10)) {
            case 0: form->setBorderIcons(0); break;
            case 2: form->setBorderIcons(1 | 2); break;
            case 3: form->setBorderIcons(1 | 4); break;
            case 4: form->setBorderIcons(1); break;
            default: form->setBorderIcons(1 | 2 | 4); break;
        }
        return;
    }
    formScreenServices().SetObjectPropValue(object, property, static_cast<char>(prg->GetSLTyp(10)), prg->GetSLLoc(11));
}

void r_set_all_objects() {
    TPrgData* prg = program();
    if (!prg) return;
    const std::string property = upper(text(*prg, 0));
    const std::int32_t tag = number(*prg, 15);
    UseForm use(*prg, number(*prg, 10));
    TQELForm* form = formOf(prg->WinForm);
    if (!form) return;
    // Names are collected first and the values set afterwards, so that setting a property cannot
    // disturb the walk over the components. Tag 0 selects each component that has the property;
    // tag 5 selects only those of them whose own Tag is 5. A component without a readable Tag
    // counts as 0.
    std::vector<std::string> names;
    for (const auto& c : form->components()) {
        if (!c->properties().find(property)) continue;
        const auto t = c->getProperty("Tag");
        const std::int64_t own = t ? streamInt(*t).value_or(0) : 0;
        if (tag == 0 || own == tag) names.push_back(c->name());
    }
    for (const std::string& name : names)
        formScreenServices().SetObjectPropValue(name, property, static_cast<char>(prg->GetSLTyp(5)), prg->GetSLLoc(6));
}

void r_drop_down() {
    TPrgData* prg = program();
    if (!prg) return;
    const std::string name = upper(text(*prg, 0));
    // The type byte of the third operand doubles as the action: 'C' clears, 'A' adds one item, and
    // 'T' supplies text. The value follows at offset 11.
    const char action = static_cast<char>(prg->GetSLTyp(10));
    if (const std::string gridName = upper(text(*prg, 5)); !gridName.empty()) {
        GridComponent* grid = findGrid(gridName);
        if (!grid) return;
        for (GridColumn& column : grid->controller().columns) {
            // Only the first column with the name is changed; the return after the actions ends
            // the search.
            if (upper(column.ColumnName) != name) continue;
            if (action == 'C') {
                column.ComboItems.clear();
            } else if (action == 'A' || action == 'T') {
                const std::string value = trim(prg->GetSLString(11));
                if (action == 'A') {
                    column.ComboItems.push_back(value);
                } else {
                    column.ComboItems.clear();
                    std::size_t at = 0;
                    // Splits at line feeds and drops a carriage return before each. "A\r\nB\n"
                    // yields A and B: the empty rest after the final line feed is not added, while
                    // an empty line in the middle is kept as an item. The position moves past the
                    // end after the last piece, which ends the loop.
                    while (at <= value.size()) {
                        std::size_t end = value.find('\n', at);
                        if (end == std::string::npos) end = value.size();
                        std::string line = value.substr(at, end - at);
                        if (!line.empty() && line.back() == '\r') line.pop_back();
                        if (end < value.size() || !line.empty()) column.ComboItems.push_back(line);
                        at = end + 1;
                    }
                }
                // Sorted after each change, so an added item does not stay at the end of a sorted
                // column.
                if (column.ComboItemsSort) std::sort(column.ComboItems.begin(), column.ComboItems.end());
            }
            return;
        }
        return;
    }
    auto& ss = formScreenServices();
    // The list is fetched as a copy held here, changed, and written back as a whole. An object
    // without such a list gives nothing and the command ends.
    auto items = ss.GetObjectStrings(name, "ITEMS");
    if (!items) return;
    if (action == 'C') items->clear();
    else if (action == 'A' || action == 'T') items->push_back(trim(prg->GetSLString(11)));
    else return;
    ss.SetObjectStrings(name, "ITEMS", *items);
}

void r_navigator() {
    TPrgData* prg = program();
    TQELForm* form = prg ? formOf(prg->WinForm) : nullptr;
    if (!form) return;
    FormComponent* nav = form->findComponent(upper(text(*prg, 0)));
    if (!nav || !nav->properties().find("UseFile")) return;
    // File and key are set independently: a missing file operand, or a file with no open handle
    // (0), keeps the present file, and key number 0 keeps the present key.
    if (prg->GetSLTyp(5) && data::Btrv)
        if (const std::int32_t h = data::Btrv->FindSLFileHandle(*prg, 5, false); h != 0)
            nav->setProperty("UseFile", core::StreamValue::ofInteger(h));
    if (const std::int32_t key = number(*prg, 10); key != 0) nav->setProperty("UseKeyNum", core::StreamValue::ofInteger(key));
}

void r_disable_all() {
    TPrgData* prg = program();
    TQELForm* form = prg ? formOf(prg->WinForm) : nullptr;
    if (!form) return;
    // The named controls stay usable while the rest of the form is disabled. The icons are cleared
    // on the form only; WFBorderIcons keeps the set that r_enable_all puts back.
    enableAll(*form, nameList(*prg, 0), false);
    form->setBorderIcons(0);
}

void r_enable_all() {
    TPrgData* prg = program();
    TQELForm* form = prg ? formOf(prg->WinForm) : nullptr;
    if (!form) return;
    enableAll(*form, nameList(*prg, 0), true);
    form->setBorderIcons(prg->WFBorderIcons);
}

// Both load commands end here. The form is built hidden, its border icons are recorded for a later
// r_enable_all, and it is shown before its first control is entered. A form that could not be
// created leaves the recorded icons as they were.
void loadForm(bool top) {
    TPrgData* prg = program();
    if (!prg) return;
    const std::string name = text(*prg, 0);
    FormComponent* first = nullptr;
    TQELForm* form = CreateScreen(std::make_unique<TQELForm>(), name, false, &first);
    if (!form) return;
    prg->WFBorderIcons = form->borderIcons();
    if (top || prg->GetSLFlag(5)) form->setStayOnTop();
    form->showForm();
    if (first) FldEnter(*form, *first);
}

void r_load_form() { loadForm(false); }
void r_load_form_top() { loadForm(true); }

void r_activate_form() {
    TPrgData* prg = program();
    if (!prg || prg->ScrnArray.empty()) return;
    // The current form has to be disabled before the switch, because WinForm names another form
    // afterwards.
    if (prg->GetSLFlag(5))
        if (TQELForm* current = formOf(prg->WinForm)) current->window()->setEnabled(false);
    const std::int32_t at = prg->FindWinForm(text(*prg, 0));
    // An unknown name falls back to the first form of the program.
    prg->SetFormActive(at >= 0 ? at : 0);
}

void r_release_form() {
    TPrgData* prg = program();
    if (!prg) return;
    const std::int32_t at = prg->FindWinForm(text(*prg, 0));
    if (at < 0) return;
    prg->SetFormActive(at);
    TQELForm* form = formOf(prg->ScrnArray[static_cast<std::size_t>(at)].get());
    if (!form) return;
    // Releasing the main form ends the whole program. The calling program is read from LastPrg
    // beforehand, since the object holding it is gone after freePrg, and it is checked again
    // afterwards because the closing may have ended it too.
    if (form->MainForm) {
        TPrgData* previous = core::isLiveProgram(prg->LastPrg) ? prg->LastPrg : nullptr;
        prg->CloseWinFormAll();
        programStart().freePrg(prg);
        if (previous && core::isLiveProgram(previous)) {
            PrgData = previous;
            core::setErrorSubject(previous);
            if (previous->WinPrg)
                if (TQELForm* shown = formOf(previous->WinForm)) shown->showForm();
        }
        return;
    }
    // The operand is read before the form closes. The named form becomes active next; with no
    // match the first remaining one does.
    const std::string activate = upper(bareName(text(*prg, 5)));
    form->release();
    prg->CloseWinForm(form);
    std::int32_t next = -1;
    for (std::size_t i = 0; i < prg->ScrnArray.size(); ++i)
        if (upper(prg->ScrnArray[i]->formName()) == activate) next = static_cast<std::int32_t>(i);
    prg->SetFormActive(next >= 0 ? next : 0);
    // Forgetting the last control makes a later r_set_focus enter it afresh, even if it still has
    // the focus.
    if (TQELForm* now = formOf(prg->WinForm)) now->LastFld = nullptr;
}

void r_inherited() {
    TPrgData* prg = program();
    if (!prg) return;
    const std::string name = upper(text(*prg, 0));
    // Label numbers start above 0 here; 0 is the answer for a name that is not found.
    std::int32_t number = prg->GetLabelNumByName(name);
    if (number == 0) {
        core::DoWarnErrDirect("The inherited label: " + name + " was not found and the routine will not be called");
        return;
    }
    // The earlier definitions of the label, newest first.
    for (int guard = 0; guard < 10000; ++guard) {
        // Follows the Previous links and runs each earlier definition, but not the one it starts
        // from. If label 9 links to 5 and 5 links to 2, which has no link, then 5 runs and then 2.
        // The loop's limit of 10000 stops a chain that leads back into itself.
        const core::TLabelStruct label = prg->GetLabelDirect(number);
        if (label.Previous <= 0) return;
        number = label.Previous;
        const core::TLabelStruct earlier = prg->GetLabelDirect(number);
        RunWinPrgLoc(earlier.ProgPtr);
        // An earlier routine may have ended the program or asked its form to quit, and then the
        // remaining definitions must not run.
        if (!core::isLiveProgram(prg) || prg->QuitMsg) return;
    }
}

void r_pause() {
    TPrgData* prg = program();
    if (!prg) return;
    // The operand is in whole seconds; zero, a negative number or a missing operand does not
    // pause.
    if (const std::int32_t seconds = number(*prg, 0); seconds > 0) platform::host().sleepFor(std::chrono::seconds(seconds));
}

void r_send_keys() {}
void r_randomize() {
    if (TPrgData* prg = program()) lang::reseedRandom(*prg);
}
void r_resetdupelist() { lang::resetNoDupeList(); }

// The modal result a button gives its form, by its stored ModalResult.
int modalResultOf(const FormComponent& c) {
    // The live property comes first, then the value kept from the form's file for a class without
    // that property. A number is used as it is and a constant's name is looked up without regard
    // to how it is written elsewhere; an unknown name gives 0, which means the button does not
    // close the form.
    auto v = c.getProperty("ModalResult");
    if (!v) {
        auto it = c.kept.find("ModalResult");
        if (it == c.kept.end()) return 0;
        v = it->second;
    }
    if (auto n = streamInt(*v)) return static_cast<int>(*n);
    static constexpr std::pair<const char*, int> names[] = {{"mrNone", 0},  {"mrOk", 1},     {"mrCancel", 2},   {"mrAbort", 3},
                                                            {"mrRetry", 4}, {"mrIgnore", 5}, {"mrYes", 6},      {"mrNo", 7},
                                                            {"mrAll", 8},   {"mrNoToAll", 9}, {"mrYesToAll", 10}};
    const std::string name = streamText(*v).value_or("");
    for (const auto& [n, value] : names)
        if (core::sameName(name, n)) return value;
    return 0;
}

void rf_load_screen(lang::TFuncOps& fo) {
    TPrgData* prg = program();
    if (!prg) return lang::SaveRec(-1, fo.RecvFld);
    // Current form and border icons are remembered because creating the new form changes the
    // program's state; both go back once the modal form has closed.
    core::ProgramForm* previous = prg->WinForm;
    const std::uint32_t previousIcons = prg->WFBorderIcons;
    const core::TGetFldInfo trapHolder{};
    core::SaveTraps(*prg, 'N', trapHolder);
    FormComponent* first = nullptr;
    TQELForm* form = CreateScreen(std::make_unique<TQELForm>(), trim(lang::opString(fo, 1)), false, &first);
    if (!form) {
        if (core::isLiveProgram(prg)) core::RestoreTraps(*prg, trapHolder);
        // The result -1 means that no form was shown, which a program can tell apart from a
        // button's result.
        return lang::SaveRec(-1, fo.RecvFld);
    }
    // Stays 0 until a button with a modal result is clicked; the click stores that result and
    // closes the window, which ends the loop below.
    int result = 0;
    for (const auto& c : form->components())
        if (auto* button = qobject_cast<QAbstractButton*>(c->widget()))
            if (const int r = modalResultOf(*c); r != 0)
                QObject::connect(button, &QAbstractButton::clicked, form->window(), [form, r, &result] {
                    result = r;
                    form->window()->close();
                });
    if (first) FldEnter(*form, *first);
    form->ModalForm = true;
    // While this count is above zero, r_win_quit refuses to end the program, so the form cannot
    // disappear beneath this function. The count is lowered again after the loop if the program
    // still exists.
    ++prg->ModalFormCount;
    // Qt applies the modality when a window is shown, so it has to be set before showForm.
    form->window()->setWindowModality(Qt::ApplicationModal);
    form->showForm();
    form->bringToFront();
    // The form is shown until it closes (and leaves the program's list) or the run ends.
    const auto open = [&] {
        // The form pointer is only compared here. The loop calls this before it touches the
        // window, because the form may have been destroyed during the last round of events.
        if (!core::isLiveProgram(prg) || core::TerminateApp) return false;
        return std::any_of(prg->ScrnArray.begin(), prg->ScrnArray.end(), [&](const auto& f) { return f.get() == form; });
    };
    while (open() && form->window()->isVisible()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!core::isLiveProgram(prg)) return lang::SaveRec(result, fo.RecvFld);
    --prg->ModalFormCount;
    if (open()) {
        // A form still in the list was hidden or closed without being released, so its own
        // Modal_Result can still be read when no button gave a value. It is then taken off the
        // list here.
        if (result == 0) result = static_cast<int>(form->intValue("Modal_Result"));
        form->release();
        prg->CloseWinForm(form);
    }
    // No result from a button or from the form counts as 2, the value of mrCancel. Closing the
    // window by its frame therefore reads as a cancel.
    if (result == 0) result = 2;
    core::RestoreTraps(*prg, trapHolder);
    // The earlier form becomes current again only if it is still among the program's forms, since
    // routines that ran meanwhile may have closed it.
    for (const auto& f : prg->ScrnArray)
        if (f.get() == previous) prg->WinForm = previous;
    prg->WFBorderIcons = previousIcons;
    if (TQELForm* now = formOf(prg->WinForm)) now->LastFld = nullptr;
    RefreshWinScreen();
    lang::SaveRec(result, fo.RecvFld);
}

}  // namespace

// The numbers must agree with the lists in windowed_entries.cpp, which decide which commands load
// the part on first use.
void registerFormCommands(core::Dispatch& tables) {
    tables.registerCommand(11, r_post_msg);
    tables.registerCommand(197, r_wmenu);
    // The old-style LOAD_PICTURE handler stays registered elsewhere and passes the work on to this
    // loader for forms.
    oldstyle::setFormPictureLoader(loadFormPicture);
    tables.registerCommand(200, r_refresh_form);
    tables.registerCommand(209, r_set_focus);
    tables.registerCommand(210, r_set_object);
    tables.registerCommand(211, r_drop_down);
    tables.registerCommand(212, r_navigator);
    tables.registerCommand(215, r_disable_all);
    tables.registerCommand(216, r_enable_all);
    tables.registerCommand(217, r_load_form);
    tables.registerCommand(218, r_release_form);
    tables.registerCommand(219, r_activate_form);
    tables.registerCommand(224, r_save_form);
    tables.registerCommand(225, r_inherited);
    tables.registerCommand(226, r_set_all_objects);
    tables.registerCommand(227, r_pause);
    tables.registerCommand(228, r_send_keys);
    tables.registerCommand(229, r_randomize);
    tables.registerCommand(230, r_resetdupelist);
    tables.registerCommand(233, r_load_form_top);
    tables.registerFunction(207, rf_load_screen);
    // Overwrites the operations that registerWindowedFamilies installed. Those load the part and
    // call again through the same structure, so this assignment is what makes their second call
    // arrive here.
    auto& menus = lang::formMenuOps();
    menus.addItem = addFormMenuItem;
    menus.attachPopup = attachDropDownMenu;
    menus.createPopup = createPopupMenu;
}

}  // namespace qv::ui
