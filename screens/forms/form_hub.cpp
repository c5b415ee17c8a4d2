/*
 * Wires a loaded form to its program in one pass over the components: navigators, page controls,
 * field controls and plain buttons take different branches. Label positions are looked up here and
 * kept in the controls, a negative one meaning no such label. For a field control the program
 * field is found, the control is fitted to it, and the finished binding is stored in the control's
 * core, where bindingOf reads it back for the transfer functions. The handlers hold references to
 * the form and the component, so those must outlive the events.
 */
#include "screens/forms/form_hub.h"

#include "controls/widgets/choice_controls.h"
#include "controls/widgets/navigator.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/text_entries.h"
#include "core/program/operand_services.h"
#include "core/program/prg_data.h"
#include "language/values/date_time.h"
#include "platform/host.h"
#include "screens/forms/form_hub_internal.h"
#include "screens/forms/navigator_keys.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/qel_form.h"

#include <QAbstractButton>

#include <string>

namespace qv::ui {

using core::TPrgData;
using namespace form_hub_detail;

const TWinScrnFld* bindingOf(const FormComponent& c) {
    // A control without a bound field still carries a binding, with FldTyp 0, so a result other
    // than nullptr does not yet mean a field. The pointer form of any_cast gives nullptr rather
    // than throwing while nothing is stored.
    FieldControl* f = fieldOf(c);
    return f ? std::any_cast<TWinScrnFld>(&f->core().FWinScrnFld) : nullptr;
}

void SetupScrnFlds(TQELForm& form, TPrgData& prg) {
    form.StdNavKeyTraps = false;
    form.LastFld = form.PreFldHldr = nullptr;
    for (const auto& owned : form.components()) {
        FormComponent& c = *owned;
        auto* holder = dynamic_cast<HolderComponent*>(&c);
        PropertyHolder* h = holder ? holder->holder() : nullptr;
        if (!h) continue;
        if (auto* nav = dynamic_cast<TQELNavigator*>(h)) {
            nav->OnClick = [&form, &c](TQELNavigator& n, int button) { NavClick(form, c, n, button); };
            nav->DelPrgLoc = eventLabel(prg, c, "Delete");
            nav->SavePrgLoc = eventLabel(prg, c, "Save");
            nav->ChangePrgLoc = eventLabel(prg, c, "Change");
            nav->CancelPrgLoc = eventLabel(prg, c, "Cancel");
            nav->RefreshPrgLoc = eventLabel(prg, c, "Refresh");
            nav->AfterChgPrgLoc = eventLabel(prg, c, "AfterChange");
            nav->EditPrgLoc = eventLabel(prg, c, "Edit");
            if (nav->StdKeyTraps) {
                form.StdNavKeyTraps = true;
                form.ActiveNavigator = &c;
                nav->applyKeyHints();
                installNavigatorKeys(form);
            }
            continue;
        }
        if (auto* pages = dynamic_cast<TQELPageControl*>(h)) {
            pages->ChangePrgLoc = eventLabel(prg, c, "Change");
            if (pages->ChangePrgLoc >= 0) {
                // Copied by value, so the handler runs the position found here even if
                // ChangePrgLoc is set anew later.
                const std::int32_t pos = pages->ChangePrgLoc;
                pages->OnChange = [pos] { runLoc(pos); };
            }
            continue;
        }
        auto* f = dynamic_cast<FieldControl*>(h);
        if (!f) {
            // The colour button and other classes of the system: clicks as for buttons.
            if (auto* button = qobject_cast<QAbstractButton*>(c.widget()))
                QObject::connect(button, &QAbstractButton::clicked, button, [&form, &c] { MenuClick(form, c); });
            continue;
        }
        FieldCore& core = f->core();
        // Key traps: parsed now and again whenever KeyTraps changes.
        const std::string name = c.name();
        // The name is captured by value and labels are looked up in upper case; a text the parser
        // hands back is shown as a warning, and setup goes on.
        core.OnTrapChange = [&core, &prg, name] {
            core.parseKeyTraps(name, [&prg](std::string_view label) { return prg.GetLabelByName(upper(std::string(label))); },
                               [](const std::string& text) {
                                   platform::MessageBoxRequest box;
                                   box.text = text;
                                   box.icon = platform::MsgIcon::Warning;
                                   platform::host().showMessage(box);
                               });
        };
        if (!core.KeyTraps().empty()) core.OnTrapChange();
        core.ClickPrgLoc = eventLabel(prg, c, "Click");
        core.DispPrgLoc = eventLabel(prg, c, "Disp");
        if (auto* box = dynamic_cast<TQELComboBox*>(f)) box->DropDownPrgLoc = eventLabel(prg, c, "DropDown");
        if (auto* t = dynamic_cast<TQELTimeEnter*>(f)) {
            t->AMString = lang::dateTimeSettings().TimeAMStr;
            t->PMString = lang::dateTimeSettings().TimePMStr;
        }
        // The field.
        TWinScrnFld b;
        const std::string fieldName = upper(core.FieldName);
        core::WinFldBinding found;
        bool bound = false;
        // NONE, in any case of letters, leaves the control unbound just as an empty name does.
        if (!fieldName.empty() && fieldName != "NONE") {
            try {
                bound = prg.FindWinFld(fieldName, found) >= 0;
            } catch (...) {
                // A field of a file not open yet: bound by its place, resolved at each transfer.
                core::FieldRef ref;
                bound = prg.FindFldByName(fieldName, &ref) >= 0 && ref.FldLoc >= 0;
                // Whatever FindWinFld filled in before it threw is dropped, so no array place or
                // size from the broken lookup gets into the binding.
                found = {};
                found.field = ref;
            }
        }
        if (bound) {
            // FldTyp is the mark of a bound control, so it must not stay 0 here.
            b.FldTyp = found.field.FldTyp ? found.field.FldTyp : 'F';
            b.FldLoc = found.field.FldLoc;
            b.TypZ = found.field.TypZ;
            b.ArrayTyp = found.ArrayTyp;
            b.ArrayLoc = found.ArrayLoc;
            b.ArrayElemOffset = found.ArrayElemOffset;
            b.FldInfo = found.FldInfo;
            const bool memo = b.FldInfo.typ == 'M' || (b.FldInfo.typ == 'C' && b.FldInfo.CBFldType == 'M');
            const std::int32_t limit = memo ? 0 : b.FldInfo.dsize;
            if (h->propertyTable().find("MaxLength")) {
                const auto ml = h->prop("MaxLength");
                // A MaxLength of 0 or one beyond the field is brought to the field's size: with
                // size 20, 0 and 50 become 20 while 12 stays. For a memo the limit is 0, so any
                // positive length becomes 0.
                if (ml && (ml->asInt() == 0 || ml->asInt() > limit)) h->setProp("MaxLength", PropValue::ofInt(limit));
            }
        }
        f->OnEnter = [&form, &c] { FldEnter(form, c); };
        f->OnExit = [&form, &c] { FldExit(form, c); };
        if (auto* date = dynamic_cast<TQELDateEdit*>(f)) {
            // No store at each key: a half-typed date could be refused, so the text waits for
            // FldExit.
            f->OnChange = nullptr;
            if (b.FldTyp) {
                date->YearDigits = b.FldInfo.dsize == 5 || b.FldInfo.dsize == 8 ? 2 : 1;
                date->setDisplaySize(b.FldInfo.dsize);
                // Called once YearDigits and the display size are both set; size 8 gives
                // YearDigits 2, size 10 gives 1.
                date->DoUpdateFormat();
            }
        } else if (dynamic_cast<TQELMemo*>(f)) {
            // The memo's text moves when it is left (its data-update event).
            f->OnChange = nullptr;
        } else {
            f->OnChange = [&form, &c] { CheckForChanges(form, c); };
        }
        // Choice controls store on the click, as FldExit passes over them.
        if (isChoice(f)) f->OnClick = [&form, &c] { MenuClick(form, c); };
        core.PrePrgLoc = eventLabel(prg, c, "Pre");
        core.PostPrgLoc = eventLabel(prg, c, "Post");
        core.ChangePrgLoc = eventLabel(prg, c, "Change");
        if (auto* e = dynamic_cast<TQELENTER*>(f); e && b.FldTyp && b.FldInfo.IsUpper) e->setCharCase(CharCase::ecUpperCase);
        core.FWinScrnFld = b;
        if (!isChoice(f) && !core.ValidExpr().empty()) {
            const auto compiled = core::expressionEvaluator().RTParseExpr(prg, core.ValidExpr());
            // Type 0 stands for no compiled expression, and the validity checks let such a control
            // pass.
            core.ValidExprTyp = compiled ? compiled->Typ : 0;
            core.ValidExprLoc = compiled ? compiled->Loc : 0;
        }
        if (auto* t = dynamic_cast<TQELTimeEnter*>(f); t && b.FldTyp) t->SetTimeFieldTypeRT(t->elapsedTime() ? 0 : b.FldInfo.dsize);
    }
}

}  // namespace qv::ui
