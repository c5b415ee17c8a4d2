/*
 * Implements the interpreter functions that need live forms or dialogs, each as a handler that
 * takes its operands from the function block and writes its result to the field named by RecvFld.
 * registerFormFunctions ties the handlers to their numbers; the current form is looked up anew on
 * each call. The dual list and the store chooser let program events run while they show, so those
 * handlers copy what they need from the block beforehand and check that the program is still live
 * before they save.
 */
#include "screens/forms/form_functions.h"

#include "core/interpreter/dispatch.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "core/shared/string_helpers.h"
#include "core/startup/run_time_settings.h"
#include "data/dbfile/btrv.h"
#include "data/dictionary/dict_globals.h"
#include "data/store/store_chooser.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"
#include "screens/forms/dual_list.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/menu_components.h"
#include "screens/objectrefs/object_refs.h"
#include "screens/forms/qel_form.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace qv::ui {

using lang::TFuncOps;

namespace {

// Strips trailing blanks and NULs, the padding of fixed-length fields, and upper-cases the rest:
// "Edit1  " becomes "EDIT1". Leading blanks stay.
std::string upperTrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void saveText(const std::string& text, TFuncOps& fo) { lang::SaveAlpha(text, text.size(), fo.RecvFld); }

void rf_add_object(TFuncOps& fo) {
    const std::string name = lang::opText(fo, 1);
    const std::string made = formScreenServices().AddObject(name, upperTrimmed(lang::opString(fo, 2)));
    saveText(made, fo);
}

// Shows the named dual-list dialog and saves whether it returned lists. A name that is not such a
// dialog returns early, leaving the receiving field as it was.
void rf_dual_list_exec(TFuncOps& fo) {
    TQELForm* form = currentForm();
    const std::string name = upperTrimmed(lang::opString(fo, 1));
    auto* dual = form ? dynamic_cast<DualListDialog*>(form->findComponent(name)) : nullptr;
    if (!dual) return;
    // Taken before the dialog runs, so the checks afterwards concern the program that made the
    // call.
    core::TPrgData* prg = core::PrgData;
    const std::int32_t recv = fo.RecvFld;  // routines run meanwhile reuse the operand block
    const auto lists = dual->Execute();
    // The dialog let the program's events run: its form may be gone.
    if (!prg || !core::isLiveProgram(prg)) return;
    bool formLive = false;
    // The form pointer is only compared by address here, because the form may have been destroyed;
    // it is used again only if the program still holds it. The component is then looked up afresh
    // by name for the same reason.
    for (const auto& f : prg->ScrnArray) formLive = formLive || f.get() == static_cast<core::ProgramForm*>(form);
    if (lists && formLive)
        if (auto* still = dynamic_cast<DualListDialog*>(form->findComponent(name))) still->takeLists(*lists);
    lang::SaveLogical(lists.has_value(), recv);
}

// The caret of a memo on the current form, or on the form a non-zero reference names, as
// (line, column) from 1 over the lines the memo shows; nothing when the control is no memo.
std::optional<std::pair<std::int32_t, std::int32_t>> memoCaret(TFuncOps& fo) {
    core::TPrgData* prg = core::PrgData;
    if (!prg) return std::nullopt;
    const std::string name = upperTrimmed(lang::opString(fo, 1));
    core::ProgramForm* saved = prg->WinForm;
    if (const std::int32_t ref = lang::opGiven(fo, 2) ? lang::opInt(fo, 2) : 0; ref != 0) {
        // The referenced object counts as a form only after its address is found among the
        // program's own forms; until then it is not used.
        auto* wanted = static_cast<core::ProgramForm*>(referenced(ref));
        bool known = false;
        for (const auto& f : prg->ScrnArray) known = known || f.get() == wanted;
        // A reference to no form of the program names no memo.
        if (!known) return std::nullopt;
        // findObject searches the program's current form, so the wanted form is made current for
        // that one lookup. It is put back before any further return; otherwise later statements of
        // the program would act on the wrong form.
        prg->WinForm = wanted;
    }
    FormComponent* found = nullptr;
    const bool ok = findObject(name, found) == core::PropOutcome::Found && found;
    prg->WinForm = saved;
    auto* memo = ok ? qobject_cast<QPlainTextEdit*>(found->widget()) : nullptr;
    if (!memo) return std::nullopt;
    const QTextCursor cursor = memo->textCursor();
    const QTextBlock block = cursor.block();
    std::int32_t line = 0;
    // Adds up the shown lines of the blocks before the caret's. A block not laid out yet counts as
    // one, so earlier blocks showing 1 and 3 lines give 4.
    for (QTextBlock b = memo->document()->firstBlock(); b.isValid() && b != block; b = b.next())
        line += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    std::int32_t column = cursor.positionInBlock();
    // A wrapped line counts as the lines it shows.
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        // Moves from the block to the shown line within it. With 4 lines before the block and the
        // caret at position 25, on a second shown line that starts at 20, line becomes 5 and
        // column 5; counted from 1, the result is (6, 6).
        const QTextLine shown = layout->lineForTextPosition(column);
        if (shown.isValid()) {
            line += shown.lineNumber();
            column -= shown.textStart();
        }
    }
    return std::pair{line + 1, column + 1};
}

void rf_memo_col(TFuncOps& fo) {
    const auto caret = memoCaret(fo);
    // Zero says that there is no memo; a real caret position counts from 1.
    lang::SaveInt(static_cast<std::uint16_t>(caret ? caret->second : 0), fo.RecvFld);
}

void rf_memo_row(TFuncOps& fo) {
    const auto caret = memoCaret(fo);
    lang::SaveInt(static_cast<std::uint16_t>(caret ? caret->first : 0), fo.RecvFld);
}

void rf_last_click_obj(TFuncOps& fo) {
    TQELForm* form = currentForm();
    saveText(form ? form->LastClickObj : std::string(), fo);
}


// The window's focus widget is often an inner part of a component, hence the ancestor test. The
// loop runs on after a match, so when components nest, the last match in the form's list gives the
// name.
void rf_last_obj_name(TFuncOps& fo) {
    TQELForm* form = currentForm();
    std::string name = "No Active Object";
    if (form)
        if (QWidget* focus = form->window()->focusWidget())
            for (const auto& c : form->components())
                if (c->widget() && (c->widget() == focus || c->widget()->isAncestorOf(focus))) name = c->name();
    saveText(name, fo);
}

// Returns the text a panel had before the call and, when the third operand is given, replaces it.
void rf_status_bar(TFuncOps& fo) {
    TQELForm* form = currentForm();
    FormComponent* bar = form ? form->findComponent(upperTrimmed(lang::opString(fo, 1))) : nullptr;
    if (!bar || !core::sameName(bar->className(), "TStatusBar")) return saveText("Object Not Found", fo);
    const std::int32_t n = lang::opInt(fo, 2);
    // Panels are numbered from 1 for the program; 0 and negative numbers also mean the first.
    // Number 3 becomes index 2.
    const std::size_t index = n <= 1 ? 0 : static_cast<std::size_t>(n - 1);
    auto panels = bar->getProperty("Panels");
    std::string before;
    const bool simple = bar->getProperty("SimplePanel").value_or(core::StreamValue::ofBool(false)).kind == core::StreamValueKind::True;
    // Without a usable panel only the first place has a text, the simple one. On a bar of three
    // panels, number 5 gives index 4, so an empty text is returned and nothing is set.
    if (simple || !panels || index >= panels->items.size()) {
        // A bar without panels shows its simple text in the first place.
        if (index != 0) return saveText(before, fo);
        before = bar->getProperty("SimpleText").value_or(core::StreamValue::ofString("")).bytes();
        if (lang::opGiven(fo, 3)) bar->setProperty("SimpleText", core::StreamValue::ofString(lang::opTextNoTrim(fo, 3)));
        return saveText(before, fo);
    }
    auto& item = panels->items[index];
    for (auto& p : item.properties)
        if (core::sameName(p.name, "Text")) before = p.value.bytes();
    if (lang::opGiven(fo, 3)) {
        bool set = false;
        for (auto& p : item.properties)
            if (core::sameName(p.name, "Text")) {
                p.value = core::StreamValue::ofString(lang::opTextNoTrim(fo, 3));
                set = true;
            }
        // An item may carry no Text property at all, in which case one is added. The edited
        // collection then goes back through setProperty, which is how the bar receives the change.
        if (!set) item.properties.push_back({"Text", core::StreamValue::ofString(lang::opTextNoTrim(fo, 3))});
        bar->setProperty("Panels", *panels);
    }
    saveText(before, fo);
}

void rf_text_width(TFuncOps& fo) {
    TQELForm* form = currentForm();
    std::string text = lang::opTextNoTrim(fo, 1);
    std::int32_t count = lang::opInt(fo, 2);
    if (count == 0) count = static_cast<std::int32_t>(text.size());
    if (count <= 0 || !form) return lang::SaveRec(0, fo.RecvFld);
    if (text.empty()) {
        const std::string c = lang::opTextNoTrim(fo, 3);
        // With no text given, a run of one character is measured: a count of 10 measures ten
        // copies of the third operand's first character, or of F when that is empty.
        text.assign(static_cast<std::size_t>(count), c.empty() ? 'F' : c[0]);
    }
    const QFontMetrics metrics(form->window()->font());
    // Program text is in code page 1252 while QString::fromStdString expects UTF-8; without the
    // conversion, accented letters would be measured as the wrong characters.
    lang::SaveRec(metrics.horizontalAdvance(QString::fromStdString(platform::cp1252ToUtf8(text))), fo.RecvFld);
}

void rf_get_path(TFuncOps& fo) {
    platform::FileDialogRequest r;
    r.directory = true;
    r.initialDirectory = lang::opText(fo, 1);
    if (r.initialDirectory.empty()) r.initialDirectory = core::runTimeSettings().DfltPath;
    r.caption = lang::opText(fo, 2);
    if (r.caption.empty()) r.caption = "Choose a path";
    const auto chosen = platform::host().fileDialog(r);
    if (!chosen || chosen->empty()) return saveText("", fo);
    std::string dir = upperTrimmed(*chosen);
    // The result ends in a separator so that a file name can be appended directly: C:\DATA becomes
    // C:\DATA\. A cancelled dialog has already returned an empty text.
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    saveText(dir, fo);
}

void rf_get_run_prg(TFuncOps& fo) {
    // With the file manager in use the program is chosen from the store, and the second operand's
    // start directory plays no part.
    if (core::FileMgrInUse && data::Btrv) {
        core::TPrgData* prg = core::PrgData;
        const std::int32_t recv = fo.RecvFld;  // routines run meanwhile reuse the operand block
        const std::string chosen = data::GetLoadFromFileName(data::Btrv->dictionary(), data::fileMgrDialog(), "RUN",
                                                             "Find RUN/RWN program in File Manager");
        // The chooser let the program's events run: it may have ended meanwhile.
        if (prg && core::isLiveProgram(prg)) lang::SaveAlpha(chosen, chosen.size(), recv);
        return;
    }
    platform::FileDialogRequest r;
    r.caption = "Open/Run QEL program";
    r.filter = "QEL program files(*.rwn;*.run)|*.rwn;*.run";
    r.initialDirectory = lang::opText(fo, 2);
    if (r.initialDirectory.empty()) r.initialDirectory = core::runTimeSettings().DfltPath;
    const auto chosen = platform::host().fileDialog(r);
    saveText(chosen.value_or(""), fo);
}

}  // namespace

// The numbers select the handler for a function call, so a changed number sends existing calls
// elsewhere.
void registerFormFunctions(core::Dispatch& tables) {
    tables.registerFunction(169, rf_memo_col);
    tables.registerFunction(170, rf_memo_row);
    tables.registerFunction(210, rf_get_path);
    tables.registerFunction(220, rf_dual_list_exec);
    tables.registerFunction(222, rf_text_width);
    tables.registerFunction(223, rf_get_run_prg);
    tables.registerFunction(224, rf_status_bar);
    tables.registerFunction(232, rf_last_obj_name);
    tables.registerFunction(250, rf_add_object);
    tables.registerFunction(262, rf_last_click_obj);
}

}  // namespace qv::ui
