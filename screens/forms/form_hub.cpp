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
#include "core/shared/date_helpers.h"
#include "data/dbfile/btrv.h"
#include "language/values/number_text.h"
#include "language/values/program_values.h"
#include "platform/host.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/qel_form.h"

#include <QAbstractButton>
#include <QTimeEdit>
#include <QMetaObject>
#include <QTimer>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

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

std::int32_t sizeOfTimeType(TimeType t) {
    switch (t) {
        case TimeType::tf_5: return 5;
        case TimeType::tf_7: return 7;
        case TimeType::tf_8: return 8;
        case TimeType::tf10: return 10;
        case TimeType::tf11: return 11;
        case TimeType::tf13: return 13;
    }
    return 5;
}

bool longHours(TimeType t) { return t == TimeType::tf_7 || t == TimeType::tf10 || t == TimeType::tf13; }
bool withSeconds(TimeType t) { return t != TimeType::tf_5 && t != TimeType::tf_7; }
bool withHundredths(TimeType t) { return t == TimeType::tf11 || t == TimeType::tf13; }

// Two or four digits at a place of the text; blanks and anything else read as 0.
unsigned digitsAt(const std::string& text, std::size_t at, std::size_t n) {
    unsigned v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        v = v * 10 + (std::isdigit(static_cast<unsigned char>(c)) ? static_cast<unsigned>(c - '0') : 0u);
    }
    return v;
}

// A stored value for the time storage of program fields: a time of size 10 or seconds as a
// number of size 14 with 2 decimals.
void storeTimeValue(TPrgData& prg, const TGetFldInfo& info, std::int32_t loc, lang::TQELTime t) {
    std::uint8_t bytes[4];
    lang::storeTime(bytes, t);
    storeBytes(prg, info, loc, 'T', bytes, 4, 10);
}

void showTimeEdit(TQELTimeEdit& t, const TWinScrnFld& b) {
    TPrgData* prg = core::PrgData;
    TGetFldInfo info;
    if (!prg || !resolve(*prg, b, info)) return;
    const lang::TQELTime v = lang::GetTimeValue(info, lang::valueMode(*prg));
    static_cast<QTimeEdit&>(t.widget())
        .setTime(QTime(static_cast<int>(lang::timeHours(v)) % 24, static_cast<int>(lang::timeMinutes(v)) % 60,
                       static_cast<int>(lang::timeSeconds(v)) % 60));
}

}  // namespace

const TWinScrnFld* bindingOf(const FormComponent& c) {
    FieldControl* f = fieldOf(c);
    return f ? std::any_cast<TWinScrnFld>(&f->core().FWinScrnFld) : nullptr;
}

std::int32_t GetArrayElement(const TWinScrnFld& b) {
    if (!core::PrgData) return std::clamp(b.ArrayElemOffset, 0, b.FldInfo.arrayNum > 0 ? b.FldInfo.arrayNum - 1 : 0);
    return lang::BoundArrayElement(*core::PrgData, b.ArrayTyp, b.ArrayLoc, b.ArrayElemOffset, b.FldInfo.arrayNum);
}

std::string GetWinString(char typ, std::int32_t loc, std::int32_t element, bool noFormat) {
    TPrgData* prg = core::PrgData;
    return prg ? lang::GetWinString(*prg, typ, loc, element, noFormat) : std::string();
}

std::string GetWinTimeStr(TQELTimeEnter& t, const TWinScrnFld& b) {
    TPrgData* prg = core::PrgData;
    TGetFldInfo info;
    if (!prg || !resolve(*prg, b, info)) return {};
    const auto temp = prg->TempDataUsed;
    const TimeType type = t.timeFieldType();
    unsigned h = 0, m = 0, sec = 0, hs = 0;
    std::string marker;
    if (t.elapsedTime()) {
        double secs = lang::GetNumValue(info, lang::valueMode(*prg));
        if (!std::isfinite(secs) || secs < 0) secs = 0;
        secs = std::min(secs, 35999999.0);
        const auto whole = static_cast<unsigned>(secs);
        h = whole / 3600;
        m = whole % 3600 / 60;
        sec = whole % 60;
        hs = std::min(99u, static_cast<unsigned>(std::lround((secs - whole) * 100)));
    } else {
        const lang::TQELTime v = lang::GetTimeValue(info, lang::valueMode(*prg));
        h = lang::timeHours(v);
        m = lang::timeMinutes(v);
        sec = lang::timeSeconds(v);
        hs = v & 0xFF;
        if (longHours(type)) {
            const bool pm = h >= 12 && h <= 23;
            if (h > 12) h -= 12;
            if (h == 0 && v != 0) h = 12;
            const auto& dt = lang::dateTimeSettings();
            marker = pm ? (t.PMString.empty() ? dt.TimePMStr : t.PMString) : (t.AMString.empty() ? dt.TimeAMStr : t.AMString);
            t.AMSet = !pm;
        }
    }
    prg->TempDataUsed = temp;
    const bool elapsed = t.elapsedTime();
    char out[64];
    switch (type) {
        case TimeType::tf_5: std::snprintf(out, sizeof out, "%2.2u:%2.2u", h, m); break;
        case TimeType::tf_7:
            if (elapsed) std::snprintf(out, sizeof out, "%4.4u:%2.2u", h, m);
            else std::snprintf(out, sizeof out, "%2.2u:%2.2u %2s", h, m, marker.c_str());
            break;
        case TimeType::tf_8: std::snprintf(out, sizeof out, "%2.2u:%2.2u:%2.2u", h, m, sec); break;
        case TimeType::tf10:
            if (elapsed) std::snprintf(out, sizeof out, "%4.4u:%2.2u:%2.2u", h, m, sec);
            else std::snprintf(out, sizeof out, "%2.2u:%2.2u:%2.2u %.2s", h, m, sec, marker.c_str());
            break;
        case TimeType::tf11: std::snprintf(out, sizeof out, "%2.2u:%2.2u:%2.2u.%2.2u", h, m, sec, hs); break;
        case TimeType::tf13:
            if (elapsed) std::snprintf(out, sizeof out, "%4.4u:%2.2u:%2.2u.%2.2u", h, m, sec, hs);
            else std::snprintf(out, sizeof out, "%2.2u:%2.2u:%2.2u.%2.2u %.2s", h, m, sec, hs, marker.c_str());
            break;
    }
    return out;
}

std::string UpdateFldValueT2(const TQELTimeEnter& t, const TWinScrnFld& b, const std::string& text) {
    TPrgData* prg = core::PrgData;
    if (b.FldTyp == 0 || !prg) return text;
    if (b.TypZ) return {};
    TGetFldInfo info;
    if (!resolve(*prg, b, info)) return text;
    const TimeType type = t.timeFieldType();
    double seconds = 0;
    lang::TQELTime clock = 0;
    if (t.elapsedTime()) {
        const std::size_t hd = longHours(type) ? 4 : 2;
        seconds = digitsAt(text, 0, hd) * 3600.0 + digitsAt(text, hd + 1, 2) * 60.0;
        if (withSeconds(type)) seconds += digitsAt(text, hd + 4, 2);
        if (withHundredths(type)) seconds += digitsAt(text, hd + 7, 2) / 100.0;
    } else {
        clock = lang::CvtStrToTime(sizeOfTimeType(type), text);
    }
    if (info.typ == 'C') {
        if (info.CBFldType == 'N' || info.CBFldType == 'F') {
            storeDouble(*prg, info, b.FldLoc, t.elapsedTime() ? seconds : lang::CvtTimeToFltPt(clock), 20, 4);
        } else {
            const std::int32_t whole =
                t.elapsedTime() ? static_cast<std::int32_t>(std::lround(seconds)) : lang::CvtTimeToInt(clock);
            storeBytes(*prg, info, b.FldLoc, 'R', &whole, 4, 11);
        }
        return text;
    }
    if (t.elapsedTime())
        storeDouble(*prg, info, b.FldLoc, seconds, 14, 2);
    else
        storeTimeValue(*prg, info, b.FldLoc, clock);
    return text;
}

void UpdateFldValueT(const TWinScrnFld& b, std::uint32_t packedTime) {
    TPrgData* prg = core::PrgData;
    if (b.FldTyp == 0 || b.TypZ || !prg) return;
    TGetFldInfo info;
    if (!resolve(*prg, b, info)) return;
    if (info.typ == 'C') {
        const std::int32_t ms = static_cast<std::int32_t>(
            (lang::timeHours(packedTime) * 3600u + lang::timeMinutes(packedTime) * 60u + lang::timeSeconds(packedTime)) * 1000u);
        storeBytes(*prg, info, b.FldLoc, 'R', &ms, 4, 11);
        return;
    }
    storeTimeValue(*prg, info, b.FldLoc, packedTime);
}

namespace {

// The conversion reads any digits as a date; a text that names no calendar day is refused
// rather than stored as a date that nothing can show. Nothing typed clears the date.
std::optional<lang::TQELDate> readDate(std::int32_t dsize, const std::string& text) {
    bool ok = false;
    const lang::TQELDate d = lang::CvtStrToDate(dsize, text, ok);
    if (!ok) return std::nullopt;
    if (d.empty() || core::QELValidDate(d.Day, d.Month, d.Year)) return d;
    return std::nullopt;
}

}  // namespace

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
            const auto d = readDate(info.dsize, text);
            if (!d) return "ERR";
            std::uint8_t bytes[4];
            lang::storeDate(bytes, *d);
            storeBytes(*prg, info, loc, 'D', bytes, 4, info.dsize);
            return text;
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
            const auto d = readDate(info.dsize, text);
            if (!d) return "ERR";
            std::uint8_t bytes[4];
            lang::storeDate(bytes, *d);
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
    // The sender included: a check box clicked is its own last field, and its routine reads it.
    if (form.LastFld) UpdateData(*form.LastFld, true);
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
