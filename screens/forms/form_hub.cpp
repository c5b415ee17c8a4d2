#include "screens/forms/form_hub.h"

#include "controls/widgets/choice_controls.h"
#include "controls/widgets/navigator.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/text_entries.h"
#include "core/memory/address_space.h"
#include "core/program/live_programs.h"
#include "core/program/operand_services.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/settings/sys_data.h"
#include "data/dbfile/btrv.h"
#include "language/values/number_text.h"
#include "language/values/program_values.h"
#include "platform/host.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/qel_form.h"

#include <QAbstractButton>
#include <QMetaObject>
#include <QTimer>

#include <cctype>
#include <cstring>

namespace qv::ui {

using core::TGetFldInfo;
using core::TPrgData;

namespace {

// Above 0 while a refresh or a change check runs: changes the refresh causes are not the
// user's, and a refresh does not start inside another.
int DuringRefresh = 0;
// The entry control whose text the next refresh leaves alone (the user is typing in it).
std::string DontChange;
// Set while the hub itself rewrites a control's text.
bool FCheckMaskActive = false;

struct RefreshGuard {
    RefreshGuard() { ++DuringRefresh; }
    ~RefreshGuard() { --DuringRefresh; }
    RefreshGuard(const RefreshGuard&) = delete;
    RefreshGuard& operator=(const RefreshGuard&) = delete;
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

TPrgData* liveProgram(const TQELForm& form) {
    TPrgData* p = form.LocalPrgData;
    return p && core::isLiveProgram(p) ? p : nullptr;
}

std::int32_t eventLabel(TPrgData& prg, const FormComponent& c, std::string_view event) {
    return prg.GetLabelByName(upper(c.name() + "." + std::string(event)));
}

void runLoc(std::int32_t pos) {
    if (pos >= 0 && formProgramHooks().runWinPrgLoc) formProgramHooks().runWinPrgLoc(pos);
}

bool lastReturnedTrue() { return formProgramHooks().checkBoolRetValue ? formProgramHooks().checkBoolRetValue() : true; }

FieldControl* fieldOf(const FormComponent& c) {
    auto* h = dynamic_cast<const HolderComponent*>(&c);
    return h ? dynamic_cast<FieldControl*>(h->holder()) : nullptr;
}

template <class T>
T* holderAs(const FormComponent& c) {
    auto* h = dynamic_cast<const HolderComponent*>(&c);
    return h ? dynamic_cast<T*>(h->holder()) : nullptr;
}

bool isChoice(const FieldControl* f) {
    return dynamic_cast<const TQELCheckBox*>(f) || dynamic_cast<const TQELRadioButton*>(f);
}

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

// --- storage of values -----------------------------------------------------------------------

// One scratch area for the values the hub stores through the value layer.
core::AddressBlock& scratch(std::size_t need) {
    static core::AddressBlock block;
    if (block.size() < need) {
        core::AddressBlock fresh(std::max<std::size_t>(need, 64));
        if (fresh) block = std::move(fresh);
    }
    return block;
}

void storeBytes(TPrgData& prg, const TGetFldInfo& target, std::int32_t targetLoc, char typ, const void* bytes, std::size_t n,
                std::int32_t dsize, std::uint8_t dec = 0) {
    core::AddressBlock& s = scratch(n + 1);
    if (s.size() < n + 1) return;
    if (n) std::memcpy(s.data(), bytes, n);
    const TGetFldInfo source = lang::fieldInfo(typ, s.addr(), dsize, static_cast<std::int32_t>(n), dec);
    lang::SaveFldValue(prg, target, targetLoc, source);
}

void storeText(TPrgData& prg, const TGetFldInfo& target, std::int32_t loc, const std::string& text) {
    storeBytes(prg, target, loc, 'A', text.data(), text.size(), static_cast<std::int32_t>(text.size()));
}

void storeDouble(TPrgData& prg, const TGetFldInfo& target, std::int32_t loc, double v, std::int32_t dsize, std::uint8_t dec) {
    storeBytes(prg, target, loc, 'N', &v, sizeof v, dsize, dec);
}

// The binding's field at its current element; false when unbound or not resolvable.
bool resolve(TPrgData& prg, const TWinScrnFld& b, TGetFldInfo& info) {
    if (b.FldTyp == 0) return false;
    try {
        prg.GetFld(b.FldTyp, b.FldLoc, info);
    } catch (...) {
        return false;
    }
    if (info.arrayNum > 0) {
        if (auto element = lang::GetArrayLoc2(GetArrayElement(b) + 1, info)) info = *element;
    }
    return true;
}

}  // namespace

const TWinScrnFld* bindingOf(const FormComponent& c) {
    FieldControl* f = fieldOf(c);
    return f ? std::any_cast<TWinScrnFld>(&f->core().FWinScrnFld) : nullptr;
}

std::int32_t GetArrayElement(const TWinScrnFld& b) {
    std::int32_t e = b.ArrayElemOffset;
    if (b.ArrayTyp && core::PrgData) e = core::PrgData->GetInt(b.ArrayTyp, b.ArrayLoc) - 1;
    const std::int32_t last = b.FldInfo.arrayNum > 0 ? b.FldInfo.arrayNum - 1 : 0;
    return std::clamp(e, 0, last);
}

std::string GetWinString(char typ, std::int32_t loc, std::int32_t element, bool noFormat) {
    TPrgData* prg = core::PrgData;
    if (!prg || typ == 0) return {};
    const auto temp = prg->TempDataUsed;
    TGetFldInfo info;
    std::string text;
    try {
        prg->GetFld(typ, loc, info);
        if (info.arrayNum > 0)
            if (auto e = lang::GetArrayLoc2(element + 1, info)) info = *e;
        if (noFormat) info.PictTyp = 0, info.PictLoc = 0;
        text = lang::GetStrValue(info, lang::valueMode(*prg));
    } catch (...) {
        text.clear();
    }
    prg->TempDataUsed = temp;
    return text;
}

std::string UpdateFldValue(const TWinScrnFld& b, const std::string& text) {
    TPrgData* prg = core::PrgData;
    if (b.FldTyp == 0 || !prg) return text;
    if (b.TypZ) return {};
    TGetFldInfo info;
    if (!resolve(*prg, b, info)) return text;
    const std::int32_t loc = b.FldLoc;
    char typ = info.typ == 'C' ? info.CBFldType : info.typ;
    if (info.typ == 'C') {
        // xBase fields convert in the value layer; a date that does not read is refused here.
        if (typ == 'D') {
            bool ok = false;
            lang::CvtStrToDate(info.dsize, text, ok);
            if (!ok && !lang::trim(text).empty()) return "ERR";
        }
        storeText(*prg, info, loc, typ == 'L' && text.empty() ? std::string("F") : text);
        return text;
    }
    switch (typ) {
        case 'B':
        case 'I':
        case 'R': {
            std::string t = text.substr(0, 15);
            std::int64_t v = 0;
            // Characters that stop the number are dropped one at a time.
            for (;;) {
                const std::string_view s = lang::trim(t);
                if (s.empty()) break;
                if (auto n = lang::parseInteger(s)) {
                    v = *n;
                    break;
                }
                std::size_t at = t.find_first_not_of(' ');
                if (at < t.size() && (t[at] == '-' || t[at] == '+')) ++at;
                while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
                if (at >= t.size()) break;
                t.erase(at, 1);
            }
            const auto r = static_cast<std::int32_t>(v);
            storeBytes(*prg, info, loc, 'R', &r, 4, 11);
            const auto width = static_cast<std::size_t>(std::clamp(info.dsize, 1, 15));
            return rtrim(lang::padLeft(std::to_string(r), width));
        }
        case 'D': {
            bool ok = false;
            const lang::TQELDate d = lang::CvtStrToDate(info.dsize, text, ok);
            if (!ok) return "ERR";
            std::uint8_t bytes[4];
            lang::storeDate(bytes, d);
            storeBytes(*prg, info, loc, 'D', bytes, 4, info.dsize);
            return rtrim(GetWinString(b.FldTyp, b.FldLoc, GetArrayElement(b)));
        }
        case 'L': {
            // Nothing typed reads as no.
            const bool yes = !text.empty() && text[0] != '0' && text[0] != 'N' && text[0] != 'n';
            const std::uint8_t byte = yes ? 255 : 0;
            storeBytes(*prg, info, loc, 'L', &byte, 1, 1);
            return {};
        }
        case 'N': {
            std::string t = text.substr(0, 30);
            if (lang::trim(t).empty()) t = "0";
            double v = 0;
            try {
                v = lang::currstrtofloat(t);
            } catch (...) {
                v = 0;
            }
            storeDouble(*prg, info, loc, v, std::max(info.dsize, 1), info.dec);
            return lang::formatFixed(v, info.dsize, info.dec).substr(0, 30);
        }
        case 'T': {
            const lang::TQELTime t = lang::CvtStrToTime(info.dsize, text);
            std::uint8_t bytes[4];
            lang::storeTime(bytes, t);
            storeBytes(*prg, info, loc, 'T', bytes, 4, info.dsize);
            return text;
        }
        default:
            storeText(*prg, info, loc, text);
            return text;
    }
}

namespace {

double UpdateFldValueNum(const TWinScrnFld& b, double value) {
    TPrgData* prg = core::PrgData;
    if (b.FldTyp == 0 || b.TypZ || !prg) return value;
    TGetFldInfo info;
    if (resolve(*prg, b, info)) storeDouble(*prg, info, b.FldLoc, value, 20, 4);
    return value;
}

bool GetWinBool(const TWinScrnFld& b) {
    TPrgData* prg = core::PrgData;
    TGetFldInfo info;
    if (!prg || !resolve(*prg, b, info)) return false;
    if (info.typ == 'C' || info.typ == 'A') {
        const std::string t = lang::GetStrValue(info, lang::valueMode(*prg));
        const char c = t.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
        return c == 'T' || c == 'Y';
    }
    return lang::GetIntValue(info, lang::valueMode(*prg)) != 0;
}

char yesChar(bool yes) {
    if (core::SysData) return yes ? core::SysData->Yes : core::SysData->No;
    return yes ? 'Y' : 'N';
}

// The value of one bound control into the control (a refresh).
void showValue(FormComponent& c, FieldControl& f, const TWinScrnFld& b) {
    const std::int32_t element = GetArrayElement(b);
    if (auto* box = dynamic_cast<TQELComboBox*>(&f)) {
        const std::string v = rtrim(GetWinString(b.FldTyp, b.FldLoc, element));
        if (box->style == 2) {
            int at = box->findText(QString::fromStdString(toUtf8(v)));
            const auto n = static_cast<std::size_t>(std::max(b.FldInfo.dsize, 0));
            for (int i = 0; at < 0 && i < box->count(); ++i)
                if (fromUtf8(box->itemText(i).toStdString()).substr(0, n) == v.substr(0, n)) at = i;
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
        DontChange.clear();
        return;
    }
    const bool noFormat = dynamic_cast<TQELNumEnter*>(&f) != nullptr;
    f.setValueText(rtrim(GetWinString(b.FldTyp, b.FldLoc, element, noFormat)));
}

void UpdateNavigator(TQELNavigator& nav) {
    data::TBtrv* btrv = data::Btrv;
    if (!btrv || nav.UseFile == 0 || !btrv->CheckHandle(nav.UseFile)) {
        nav.DisableAll();
        return;
    }
    const std::int32_t h = nav.UseFile;
    nav.SetTraverseBtns(btrv->GetFileStatus(0, h), btrv->GetFileStatus(1, h), btrv->GetFileStatus(2, h), btrv->GetFileStatus(4, h),
                        true, btrv->GetFileStatus(6, h), btrv->GetFileStatus(7, h));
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
        return false;
    }
}

void giveFocusBack(QWidget& w) {
    QPointer<QWidget> target(&w);
    // After the focus change in progress has finished.
    QTimer::singleShot(0, &w, [target] {
        if (target) target->setFocus(Qt::OtherFocusReason);
    });
}

bool ChkVldOnExit(TPrgData& prg, FieldControl& f, bool resetFocus) {
    if (!f.core().ValidCheckOnExit) return true;
    if (f.core().ValidUserEsc) {
        f.core().ValidUserEsc = false;
        return true;
    }
    if (validPasses(prg, f)) return true;
    if (!prg.NoVldMsg()) showVldMsg(f);
    if (resetFocus) giveFocusBack(f.widget());
    return false;
}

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

namespace {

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
    RefreshGuard guard;
    // Only the allowed characters may be typed: the one before the caret is checked.
    const std::string* allowed = nullptr;
    if (auto* e = dynamic_cast<TQELENTER*>(f)) allowed = &e->AllowedChrs;
    if (auto* m = dynamic_cast<TQELMemo*>(f)) allowed = &m->AllowedChrs;
    if (allowed && !allowed->empty()) {
        if (auto* e = dynamic_cast<TQELENTER*>(f)) {
            const int at = e->cursorPosition();
            const std::string text = fromUtf8(e->text().toStdString());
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
    UpdateData(c, false);
    if (f->core().ChangePrgLoc >= 0) {
        runLoc(f->core().ChangePrgLoc);
        if (!core::isLiveProgram(prg)) return;
        const bool entry = dynamic_cast<TQELENTER*>(f) || dynamic_cast<TQELNumEnter*>(f);
        DontChange = entry ? c.name() : std::string();
        postTarget(form, *prg).post(kMsgDoRefresh);
    }
}

}  // namespace

void MenuClick(TQELForm& form, FormComponent& c) {
    TPrgData* prg = liveProgram(form);
    if (!prg) return;
    if (DuringRefresh > 0 && isChoice(fieldOf(c))) return;
    form.LastClickObj = c.name();
    if (form.LastFld && form.LastFld != &c) UpdateData(*form.LastFld, true);
    const std::int32_t pos = eventLabel(*prg, c, "Click");
    if (pos >= 0) postTarget(form, *prg).post(kMsgDoRunRtn, pos);
}

namespace {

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
                if (lastReturnedTrue()) btrv->DelRec(h);
                return;
            }
            btrv->DelRec(h);
            break;
        case 6:
            if (btrv->GetFileStatus(2, h) && !btrv->LockRecord(h, true)) {
                platform::MessageBoxRequest box;
                box.text = std::string(kRecordLockedMsg);
                box.icon = platform::MsgIcon::Warning;
                platform::host().showMessage(box);
                return;
            }
            runLoc(nav.EditPrgLoc);
            break;
        case 7:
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
            if (form.window()->focusWidget() == target->widget())
                FldEnter(form, *target);
            else
                target->widget()->setFocus(Qt::OtherFocusReason);
        }
    (void)c;
}

}  // namespace

void UpdateData(FormComponent& c, bool redisplay) {
    FieldControl* f = fieldOf(c);
    const TWinScrnFld* b = bindingOf(c);
    if (!f || !b) return;
    if (auto* n = dynamic_cast<TQELNumEnter*>(f)) {
        UpdateFldValueNum(*b, n->value());
        return;
    }
    if (isChoice(f)) {
        UpdateFldValue(*b, std::string(1, yesChar(static_cast<QAbstractButton&>(f->widget()).isChecked())));
        return;
    }
    if (dynamic_cast<TQELMemo*>(f) && !f->FldModified()) return;
    const std::string typed = f->valueText();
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
        if (f->core().DispPrgLoc != -1) {
            runLoc(f->core().DispPrgLoc);
            if (!core::isLiveProgram(prg) || currentForm() != form) return;
        }
        if (const TWinScrnFld* b = bindingOf(*c); b && b->FldTyp) showValue(*c, *f, *b);
    }
}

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
    f->core().PreRetFalse = !allowed;
    if (allowed) return;
    // Entry refused: the focus goes where the control says, else on to the next control.
    QWidget* target = nullptr;
    if (!f->core().FocusOnObject.empty())
        if (FormComponent* other = form.findComponent(f->core().FocusOnObject)) target = other->widget();
    if (!target) target = f->widget().nextInFocusChain();
    if (target && target != &f->widget())
        target->setFocus(Qt::TabFocusReason);
    else
        f->widget().clearFocus();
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
            }
            continue;
        }
        if (auto* pages = dynamic_cast<TQELPageControl*>(h)) {
            pages->ChangePrgLoc = eventLabel(prg, c, "Change");
            if (pages->ChangePrgLoc >= 0) {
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
        if (!fieldName.empty() && fieldName != "NONE") {
            try {
                bound = prg.FindWinFld(fieldName, found) >= 0;
            } catch (...) {
                // A field of a file not open yet: bound by its place, resolved at each transfer.
                core::FieldRef ref;
                bound = prg.FindFldByName(fieldName, &ref) >= 0 && ref.FldLoc >= 0;
                found = {};
                found.field = ref;
            }
        }
        if (bound) {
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
                if (ml && (ml->asInt() == 0 || ml->asInt() > limit)) h->setProp("MaxLength", PropValue::ofInt(limit));
            }
        }
        f->OnEnter = [&form, &c] { FldEnter(form, c); };
        f->OnExit = [&form, &c] { FldExit(form, c); };
        if (auto* date = dynamic_cast<TQELDateEdit*>(f)) {
            f->OnChange = nullptr;
            if (b.FldTyp) {
                date->YearDigits = b.FldInfo.dsize == 5 || b.FldInfo.dsize == 8 ? 2 : 1;
                date->setDisplaySize(b.FldInfo.dsize);
                date->DoUpdateFormat();
            }
        } else if (dynamic_cast<TQELMemo*>(f)) {
            // The memo's text moves when it is left (its data-update event).
            f->OnChange = nullptr;
        } else {
            f->OnChange = [&form, &c] { CheckForChanges(form, c); };
        }
        if (isChoice(f)) f->OnClick = [&form, &c] { MenuClick(form, c); };
        core.PrePrgLoc = eventLabel(prg, c, "Pre");
        core.PostPrgLoc = eventLabel(prg, c, "Post");
        core.ChangePrgLoc = eventLabel(prg, c, "Change");
        if (auto* e = dynamic_cast<TQELENTER*>(f); e && b.FldTyp && b.FldInfo.IsUpper) e->setCharCase(CharCase::ecUpperCase);
        core.FWinScrnFld = b;
        if (!isChoice(f) && !core.ValidExpr().empty()) {
            const auto compiled = core::expressionEvaluator().RTParseExpr(prg, core.ValidExpr());
            core.ValidExprTyp = compiled ? compiled->Typ : 0;
            core.ValidExprLoc = compiled ? compiled->Loc : 0;
        }
        if (auto* t = dynamic_cast<TQELTimeEnter*>(f); t && b.FldTyp) t->SetTimeFieldTypeRT(t->elapsedTime() ? 0 : b.FldInfo.dsize);
    }
}

}  // namespace qv::ui
