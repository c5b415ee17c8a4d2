/*
 * Carries values both ways between a form's controls and the program fields they are bound to.
 * RefreshWinScreen walks the current form and hands each bound control to showValue, which picks
 * the conversion by the control's type; UpdateData takes the opposite path, from one control into
 * its field. The refresh counter, the entry to leave alone and the rewriting flag are shared with
 * the hub's other code, so changes made here can be told from the user's.
 */
#include "screens/forms/form_hub.h"

#include "controls/widgets/choice_controls.h"
#include "controls/widgets/navigator.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/text_entries.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/dbfile/btrv.h"
#include "language/values/program_values.h"
#include "screens/forms/form_hub_internal.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/qel_form.h"

#include <QAbstractButton>
#include <QTimeEdit>

#include <algorithm>
#include <string>
#include <vector>

namespace qv::ui {

using core::TGetFldInfo;
using core::TPrgData;
using namespace form_hub_detail;

namespace {

// QTime takes hours 0 to 23 and minutes and seconds 0 to 59, so each part is wrapped: a stored
// 25:10:00 shows as 01:10:00. A field that does not resolve leaves the control as it was.
void showTimeEdit(TQELTimeEdit& t, const TWinScrnFld& b) {
    TPrgData* prg = core::PrgData;
    TGetFldInfo info;
    if (!prg || !resolve(*prg, b, info)) return;
    const lang::TQELTime v = lang::GetTimeValue(info, lang::valueMode(*prg));
    static_cast<QTimeEdit&>(t.widget())
        .setTime(QTime(static_cast<int>(lang::timeHours(v)) % 24, static_cast<int>(lang::timeMinutes(v)) % 60,
                       static_cast<int>(lang::timeSeconds(v)) % 60));
}

// The value of one bound control into the control (a refresh).
void showValue(FormComponent& c, FieldControl& f, const TWinScrnFld& b) {
    const std::int32_t element = GetArrayElement(b);
    if (auto* box = dynamic_cast<TQELComboBox*>(&f)) {
        const std::string v = rtrim(GetWinString(b.FldTyp, b.FldLoc, element));
        if (box->style == 2) {
            int at = box->findText(QString::fromStdString(toUtf8(v)));
            // Items can be longer than the field, which then holds just their start. When no item
            // equals the value, the first one that agrees in the field's dsize characters is
            // taken: with dsize 3, a stored "ABC" selects "ABCDEF". The max keeps a negative size
            // from becoming a huge unsigned one.
            const auto n = static_cast<std::size_t>(std::max(b.FldInfo.dsize, 0));
            for (int i = 0; at < 0 && i < box->count(); ++i)
                if (fromUtf8(box->itemText(i).toStdString()).substr(0, n) == v.substr(0, n)) at = i;
            // With no match the index is -1, which leaves the list without a selection.
            box->setCurrentIndex(at);
        } else {
            box->setValueText(v);
        }
        return;
    }
    if (isChoice(&f)) {
        static_cast<QAbstractButton&>(f.widget()).setChecked(GetWinBool(b));
        return;
    }
    const bool entry = dynamic_cast<TQELENTER*>(&f) || dynamic_cast<TQELNumEnter*>(&f);
    if (entry && !DontChange.empty() && core::sameName(DontChange, c.name())) {
        // Cleared at the first match, so the entry is passed over once and the next refresh shows
        // its field again.
        DontChange.clear();
        return;
    }
    if (auto* t = dynamic_cast<TQELTimeEnter*>(&f)) {
        const std::string text = GetWinTimeStr(*t, b);
        // The text already shown stays, with the caret where the user is typing.
        if (text == t->entryValue()) return;
        if (isTwelveHour(t->timeFieldType()) && !t->elapsedTime()) {
            // The mask carries the marker: swapped to the one the text shows.
            const bool am = t->AMSet;
            t->AMSet = !am;
            t->SwapAmPm();
        }
        t->setValueText(text);
        return;
    }
    if (auto* t = dynamic_cast<TQELTimeEdit*>(&f)) {
        showTimeEdit(*t, b);
        return;
    }
    // A number entry asks for the text without the field's format; the other controls get the
    // formatted text.
    const bool noFormat = dynamic_cast<TQELNumEnter*>(&f) != nullptr;
    f.setValueText(rtrim(GetWinString(b.FldTyp, b.FldLoc, element, noFormat)));
}

void UpdateNavigator(TQELNavigator& nav) {
    data::TBtrv* btrv = data::Btrv;
    // Without a file whose handle checks out there is no position to ask about, so the whole
    // navigator goes grey.
    if (!btrv || nav.UseFile == 0 || !btrv->CheckHandle(nav.UseFile)) {
        nav.DisableAll();
        return;
    }
    const std::int32_t h = nav.UseFile;
    nav.SetTraverseBtns(btrv->GetFileStatus(0, h), btrv->GetFileStatus(1, h), btrv->GetFileStatus(2, h), btrv->GetFileStatus(4, h),
                        true, btrv->GetFileStatus(6, h), btrv->GetFileStatus(7, h));
}

}  // namespace

void UpdateData(FormComponent& c, bool redisplay) {
    FieldControl* f = fieldOf(c);
    const TWinScrnFld* b = bindingOf(c);
    if (!f || !b) return;
    // The type tests run from special to general, and the text path at the end serves what is
    // left. A number entry hands over its double directly, so its text is not parsed here and not
    // rewritten, whatever redisplay says.
    if (auto* n = dynamic_cast<TQELNumEnter*>(f)) {
        UpdateFldValueNum(*b, n->value());
        return;
    }
    if (isChoice(f)) {
        UpdateFldValue(*b, std::string(1, yesChar(static_cast<QAbstractButton&>(f->widget()).isChecked())));
        return;
    }
    // A memo the user has not modified is not written back, so its field keeps its content
    // untouched.
    if (dynamic_cast<TQELMemo*>(f) && !f->FldModified()) return;
    if (auto* t = dynamic_cast<TQELTimeEnter*>(f)) {
        UpdateFldValueT2(*t, *b, t->valueText());
        return;
    }
    if (auto* t = dynamic_cast<TQELTimeEdit*>(f)) {
        const QTime q = static_cast<QTimeEdit&>(t->widget()).time();
        UpdateFldValueT(*b, lang::packTime(static_cast<unsigned>(q.hour()), static_cast<unsigned>(q.minute()),
                                           static_cast<unsigned>(q.second()), 0));
        return;
    }
    // A date edit's value is its day number; the field takes the date as it is shown.
    auto* dateEdit = dynamic_cast<TQELDateEdit*>(f);
    const std::string typed = dateEdit ? dateEdit->maskedValue() : f->valueText();
    // UpdateFldValue returns the text as the field now holds it, which can differ from what was
    // typed.
    const std::string shown = UpdateFldValue(*b, typed);
    // The stored form goes back once the user has finished with the control, never while typing.
    if (redisplay && shown != typed && !dynamic_cast<TQELTimeEdit*>(f) && !dynamic_cast<TQELTimeEnter*>(f)) {
        FCheckMaskActive = true;
        f->setValueText(shown);
        FCheckMaskActive = false;
    }
}

void RefreshWinScreen() {
    TQELForm* form = currentForm();
    if (!form || DuringRefresh > 0 || form->noRefresh()) return;
    TPrgData* prg = core::PrgData;
    // Counts the refresh for every way out, the early return after a label included; a count left
    // above 0 would block all later refreshes.
    RefreshGuard guard;
    // A display label may change the form's components; walk a copy and stop when the form
    // is no longer the program's.
    std::vector<FormComponent*> all;
    for (const auto& c : form->components()) all.push_back(c.get());
    for (FormComponent* c : all) {
        if (auto* nav = holderAs<TQELNavigator>(*c)) {
            if (!nav->attachGridActive()) UpdateNavigator(*nav);
            continue;
        }
        FieldControl* f = fieldOf(*c);
        if (!f) continue;
        // A position of -1 means no display label. The label runs before the value is read, so
        // what it computes for its control shows in this same pass.
        if (f->core().DispPrgLoc != -1) {
            runLoc(f->core().DispPrgLoc);
            if (!core::isLiveProgram(prg) || currentForm() != form) return;
        }
        if (const TWinScrnFld* b = bindingOf(*c); b && b->FldTyp) showValue(*c, *f, *b);
    }
}

}  // namespace qv::ui
