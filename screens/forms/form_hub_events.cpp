/*
 * Answers the events that SetupScrnFlds wired up. Entering a control posts the Pre check, CheckPre
 * runs it and notes a refusal in PreRetFalse, and FldExit reads that note before it stores,
 * validates and posts the Post routine. Some routines are posted to the form the program shows,
 * others run in place through runLoc; after one in place the program may have ended, so it is
 * tested again before it is touched. DuringRefresh keeps changes made by a refresh from being
 * taken for the user's.
 */
#include "screens/forms/form_hub.h"

#include "controls/widgets/choice_controls.h"
#include "controls/widgets/navigator.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/text_entries.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "data/dbfile/btrv.h"
#include "language/values/number_text.h"
#include "platform/host.h"
#include "screens/forms/form_hub_internal.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/qel_form.h"

#include <QApplication>

#include <string>

namespace qv::ui {

using core::TPrgData;
using namespace form_hub_detail;

namespace {

TPrgData* liveProgram(const TQELForm& form) {
    TPrgData* p = form.LocalPrgData;
    return p && core::isLiveProgram(p) ? p : nullptr;
}

bool lastReturnedTrue() { return formProgramHooks().checkBoolRetValue ? formProgramHooks().checkBoolRetValue() : true; }

// The form the program shows now; posted routines go there.
TQELForm& postTarget(TQELForm& form, TPrgData& prg) {
    auto* current = dynamic_cast<TQELForm*>(prg.WinForm);
    return current ? *current : form;
}

std::int64_t indexOf(const TQELForm& form, const FormComponent& c) {
    const auto& all = form.components();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &c) return static_cast<std::int64_t>(i);
    return -1;
}

void showVldMsg(const FieldControl& f) {
    platform::MessageBoxRequest box;
    box.caption = std::string(kValidCaption);
    box.text = f.core().ValidMsg.empty() ? std::string(kValidDefaultMsg) : f.core().ValidMsg;
    // A refused value is the user's to mend, not a failure of the run: the error icon marks
    // failed runs.
    box.icon = platform::MsgIcon::Warning;
    box.topmost = true;
    platform::host().showMessage(box);
}

// The compiled validity expression of a control; true when it has none.
bool validPasses(TPrgData& prg, FieldControl& f) {
    if (f.core().ValidExprTyp == 0) return true;
    try {
        return prg.GetBool(f.core().ValidExprTyp, f.core().ValidExprLoc);
    } catch (...) {
        // An expression that cannot be evaluated counts as failed, so the value is refused.
        return false;
    }
}

// ValidUserEsc lets one exit through unchecked and is spent by it. With messages suppressed a
// failed check still gives false and can keep the focus; only the box is left out.
bool ChkVldOnExit(TPrgData& prg, FieldControl& f, bool resetFocus) {
    if (!f.core().ValidCheckOnExit) return true;
    if (f.core().ValidUserEsc) {
        f.core().ValidUserEsc = false;
        return true;
    }
    if (validPasses(prg, f)) return true;
    if (!prg.NoVldMsg()) showVldMsg(f);
    if (resetFocus) f.keepFocus();
    return false;
}

// A default is a quoted literal or the name of a field: 'Paris' in quotes gives Paris, a lone
// quote gives nothing, and a name gives the field's text without trailing blanks. An unknown name
// gives an empty text.
std::string dfltValue(TPrgData& prg, const std::string& d) {
    if (d.empty()) return {};
    if (d[0] == '\'' || d[0] == '"') return d.size() >= 2 ? d.substr(1, d.size() - 2) : std::string();
    core::FieldRef ref;
    if (prg.FindFldByName(upper(d), &ref) < 0 || ref.FldLoc < 0) return {};
    return rtrim(prg.GetString('F', ref.FldLoc));
}

}  // namespace

void FldEnter(TQELForm& form, FormComponent& c) {
    TPrgData* prg = liveProgram(form);
    FieldControl* f = fieldOf(c);
    if (!prg || !f) return;
    if (auto* radio = dynamic_cast<TQELRadioButton*>(f)) {
        // Entering a radio button chooses it: its field gets yes and the fields of the other radio
        // buttons under the same parent get no, so one of the group stays set.
        if (const TWinScrnFld* b = bindingOf(c)) UpdateFldValue(*b, std::string(1, yesChar(true)));
        for (const auto& other : form.components())
            if (other.get() != &c && other->parent == c.parent && holderAs<TQELRadioButton>(*other))
                if (const TWinScrnFld* b = bindingOf(*other)) UpdateFldValue(*b, std::string(1, yesChar(false)));
        (void)radio;
    }
    postTarget(form, *prg).post(kMsgCheckPre, indexOf(form, c));
    prg->FNoVldMsg = false;
    // Help in the status bar.
    if (!f->core().HelpStatusBar.empty())
        if (FormComponent* bar = form.findComponent(f->core().HelpStatusBar))
            bar->setProperty("SimpleText", core::StreamValue::ofString(f->core().HelpStatusBarMsg));
    const std::string& d = f->core().DfltValue;
    // A default only fills a control that still looks empty: a number of 0, a date starting with
    // 00, or an empty text. Choice controls and TQELTimeEdit get none.
    if (!d.empty()) {
        if (auto* n = dynamic_cast<TQELNumEnter*>(f)) {
            if (n->value() == 0) n->setValue(lang::currstrtofloat(dfltValue(*prg, d)));
        } else if (auto* date = dynamic_cast<TQELDateEdit*>(f)) {
            if (date->maskedValue().rfind("00", 0) == 0) date->setValueText(dfltValue(*prg, d));
        } else if (!isChoice(f) && !dynamic_cast<TQELTimeEdit*>(f) && f->valueText().empty()) {
            f->setValueText(dfltValue(*prg, d));
        }
    }
    form.PreFldHldr = form.LastFld;
    form.LastFld = &c;
}

namespace form_hub_detail {

// The order matters: the value is stored first because the validity expression is evaluated by the
// program, which sees the field and not the control. A failed check ends the exit before Post and
// the refresh. After a refused entry nothing is stored or checked.
void FldExit(TQELForm& form, FormComponent& c) {
    TPrgData* prg = liveProgram(form);
    FieldControl* f = fieldOf(c);
    if (!prg || !f || f->core().PreRetFalse) return;
    if (!isChoice(f)) UpdateData(c, true);
    if (!ChkVldOnExit(*prg, *f, true)) return;
    const std::int32_t post = eventLabel(*prg, c, "Post");
    if (post >= 0) postTarget(form, *prg).post(kMsgDoRunRtn, post);
    RefreshWinScreen();
}

void CheckForChanges(TQELForm& form, FormComponent& c) {
    if (DuringRefresh > 0 || FCheckMaskActive) return;
    TPrgData* prg = liveProgram(form);
    FieldControl* f = fieldOf(c);
    if (!prg || !f) return;
    // Held to the end, so that controls altered by the store or by the Change routine do not lead
    // back into this function.
    RefreshGuard guard;
    // Only the allowed characters may be typed: the one before the caret is checked.
    const std::string* allowed = nullptr;
    if (auto* e = dynamic_cast<TQELENTER*>(f)) allowed = &e->AllowedChrs;
    if (auto* m = dynamic_cast<TQELMemo*>(f)) allowed = &m->AllowedChrs;
    if (allowed && !allowed->empty()) {
        if (auto* e = dynamic_cast<TQELENTER*>(f)) {
            const int at = e->cursorPosition();
            const std::string text = fromUtf8(e->text().toStdString());
            // With the digits allowed, typing a into 124 to get 12a4 leaves the caret at 3; place
            // 2 holds the a, which goes, and the caret returns to 2. A caret at 0 has nothing
            // before it to check.
            if (at > 0 && static_cast<std::size_t>(at) <= text.size() && allowed->find(text[static_cast<std::size_t>(at - 1)]) == std::string::npos) {
                FCheckMaskActive = true;
                std::string kept = text;
                kept.erase(static_cast<std::size_t>(at - 1), 1);
                e->setText(QString::fromStdString(toUtf8(kept)));
                e->setCursorPosition(at - 1);
                FCheckMaskActive = false;
                return;
            }
        }
    }
    // No redisplay while the user types: the stored form would replace the text under the caret.
    UpdateData(c, false);
    if (f->core().ChangePrgLoc >= 0) {
        runLoc(f->core().ChangePrgLoc);
        if (!core::isLiveProgram(prg)) return;
        const bool entry = dynamic_cast<TQELENTER*>(f) || dynamic_cast<TQELNumEnter*>(f);
        DontChange = entry ? c.name() : std::string();
        postTarget(form, *prg).post(kMsgDoRefresh);
    }
}

}  // namespace form_hub_detail

void MenuClick(TQELForm& form, FormComponent& c) {
    TPrgData* prg = liveProgram(form);
    if (!prg) return;
    if (DuringRefresh > 0 && isChoice(fieldOf(c))) return;
    form.LastClickObj = c.name();
    // The sender included: a check box clicked is its own last field, and its routine reads it.
    if (form.LastFld) UpdateData(*form.LastFld, true);
    const std::int32_t pos = eventLabel(*prg, c, "Click");
    if (pos >= 0) postTarget(form, *prg).post(kMsgDoRunRtn, pos);
}

namespace form_hub_detail {

// A move runs Change first, then finds the record, runs AfterChange, refreshes and sets the focus;
// a false result from Change cancels the move. The other buttons skip Change and AfterChange.
void NavClick(TQELForm& form, FormComponent& c, TQELNavigator& nav, int button) {
    TPrgData* prg = liveProgram(form);
    data::TBtrv* btrv = data::Btrv;
    if (!prg || !btrv) return;
    const bool move = button >= 0 && button <= 3;
    if (move && nav.ChangePrgLoc >= 0) {
        runLoc(nav.ChangePrgLoc);
        if (!core::isLiveProgram(prg) || !lastReturnedTrue()) return;
    }
    const std::int32_t h = nav.UseFile;
    if (h == 0 || !btrv->CheckHandle(h)) return;
    auto ask = [](const std::string& text, std::string_view caption) {
        platform::MessageBoxRequest box;
        box.caption = std::string(caption);
        box.text = text;
        box.buttons = platform::MsgButtons::OkCancel;
        box.icon = platform::MsgIcon::Question;
        box.topmost = true;
        return platform::host().showMessage(box) == platform::MsgResult::Ok;
    };
    switch (button) {
        case 0: case 1: case 2: case 3: {
            static constexpr char kFind[] = {'F', 'P', 'N', 'L'};
            btrv->FindRec(h, kFind[button], 0, 0, false, false, false, {}, {}, {}, nav.UseKeyNum);
            break;
        }
        case 5:
            if (!btrv->GetFileStatus(2, h)) return;
            if (nav.ConfirmDelete && !ask(nav.ConfirmDeleteMsg, kConfirmDeleteCaption)) return;
            if (nav.DelPrgLoc >= 0) {
                runLoc(nav.DelPrgLoc);
                if (!core::isLiveProgram(prg)) return;
                // The routine's result decides on the deletion, and the click ends without the
                // refresh below; with no routine the record is deleted here and the refresh
                // follows.
                if (lastReturnedTrue()) btrv->DelRec(h);
                return;
            }
            btrv->DelRec(h);
            break;
        case 6:
            // Only another user can hold the record: a single-user run edits straight away.
            if (core::runTimeSettings().MultiUser && btrv->GetFileStatus(2, h) && !btrv->LockRecord(h, true)) {
                platform::MessageBoxRequest box;
                box.text = std::string(kRecordLockedMsg);
                box.icon = platform::MsgIcon::Warning;
                platform::host().showMessage(box);
                return;
            }
            runLoc(nav.EditPrgLoc);
            break;
        case 7:
            // The entry may still have the focus, so its text is stored before the record is
            // saved. It stays in the field even when the question is then cancelled.
            if (form.LastFld) UpdateData(*form.LastFld, true);
            if (nav.ConfirmSave && !ask(nav.ConfirmSaveMsg, kConfirmSaveCaption)) return;
            if (nav.SavePrgLoc >= 0) {
                runLoc(nav.SavePrgLoc);
                if (!core::isLiveProgram(prg) || !lastReturnedTrue()) return;
            }
            btrv->SaveRec(h, !nav.ClearRecOnSave, false);
            break;
        case 8:
            if (nav.CancelPrgLoc >= 0) {
                runLoc(nav.CancelPrgLoc);
                if (!core::isLiveProgram(prg) || !lastReturnedTrue()) return;
            }
            btrv->ClearBuffer(h, false, false);
            break;
        case 9: {
            // The position is taken before the buffer is cleared, since it is what the search
            // needs to read the same record again.
            const std::int32_t at = btrv->GetPosition(h);
            btrv->ClearBuffer(h, false, true);
            btrv->FindRec(h, 'D', 0, at, false, false, false, {}, {}, {}, nav.UseKeyNum);
            runLoc(nav.RefreshPrgLoc);
            break;
        }
        default:
            return;
    }
    if (!core::isLiveProgram(prg)) return;
    if (move) runLoc(nav.AfterChgPrgLoc);
    if (!core::isLiveProgram(prg)) return;
    RefreshWinScreen();
    if (move && !nav.AfterActionFocus.empty())
        if (FormComponent* target = form.findComponent(nav.AfterActionFocus); target && target->widget()) {
            // A control that already has the focus gets no enter event from setFocus, so its Pre
            // check and defaults are started by hand.
            if (form.window()->focusWidget() == target->widget())
                FldEnter(form, *target);
            else
                target->widget()->setFocus(Qt::OtherFocusReason);
        }
    (void)c;
}

}  // namespace form_hub_detail

// Unlike the check on exit it ignores ValidCheckOnExit and ValidUserEsc. The expressions work on
// the program's fields, so values still only in a control must be stored beforehand; with no form
// or program the answer is true.
bool CheckValids() {
    TQELForm* form = currentForm();
    TPrgData* prg = core::PrgData;
    if (!form || !prg) return true;
    for (const auto& c : form->components()) {
        FieldControl* f = fieldOf(*c);
        if (!f || isChoice(f) || f->core().ValidExpr().empty() || f->core().ValidExprTyp == 0) continue;
        if (validPasses(*prg, *f)) continue;
        if (!prg->NoVldMsg()) showVldMsg(*f);
        f->widget().setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

namespace {

// The text entries select their whole text once entered (the form's enter handling has put
// the field's text in by then), so typing replaces it.
void selectOnEntry(FieldControl& f) {
    if (QApplication::focusWidget() != &f.widget()) return;
    if (dynamic_cast<TQELENTER*>(&f) || dynamic_cast<TQELNumEnter*>(&f) || dynamic_cast<TQELDateEdit*>(&f)) f.selectWholeText();
}

}  // namespace

void CheckPre(TQELForm& form, std::int64_t index) {
    const auto& all = form.components();
    if (index < 0 || index >= static_cast<std::int64_t>(all.size())) return;
    FormComponent& c = *all[static_cast<std::size_t>(index)];
    FieldControl* f = fieldOf(c);
    TPrgData* prg = liveProgram(form);
    if (!f || !prg) return;
    // The position is looked up afresh, so a label compiled since counts.
    const std::int32_t pre = eventLabel(*prg, c, "Pre");
    bool allowed = true;
    if (pre >= 0) {
        runLoc(pre);
        if (!core::isLiveProgram(prg)) return;
        allowed = lastReturnedTrue();
    }
    // Noted before the focus is moved below, because that move can raise FldExit, which must not
    // store or check a refused control. The next permitted entry clears it.
    f->core().PreRetFalse = !allowed;
    if (allowed) {
        selectOnEntry(*f);
        return;
    }
    // Entry refused: the focus goes where the control says, else on to the next control.
    QWidget* target = nullptr;
    if (!f->core().FocusOnObject.empty())
        if (FormComponent* other = form.findComponent(f->core().FocusOnObject)) target = other->widget();
    // Also reached when the named component is missing or has no widget. The focus chain is a
    // ring, so a lone widget finds itself and gives up the focus.
    if (!target) target = f->widget().nextInFocusChain();
    if (target && target != &f->widget())
        target->setFocus(Qt::TabFocusReason);
    else
        f->widget().clearFocus();
}

}  // namespace qv::ui
