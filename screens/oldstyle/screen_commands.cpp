// ASK, ERR, CAPTION, SCRN and SETLINE.

#include "screens/oldstyle/screen_commands.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/startup/run_time_settings.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "platform/host.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"

#include <algorithm>
#include <cstring>

namespace qv::ui::oldstyle {

namespace {

bool captionFrozen = false;

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

std::string textOperand(core::TPrgData& p, std::int32_t offset) {
    return p.GetSLTyp(offset) ? trimmed(p.GetSLString(offset)) : std::string();
}

void r_ask() {
    core::TPrgData& p = prg();
    const char use = letterOperand(p, 15);
    const bool yesNo = (use != 0 && use != 'O') || (use == 0 && core::runTimeSettings().AskYesNo);
    std::string question = textOperand(p, 0);
    // Old run files carried a terminating character in their question texts.
    if (p.FOldRunPrgStyle && question.size() > 1) question.pop_back();
    platform::MessageBoxRequest box;
    box.caption = p.GetSLTyp(10) ? textOperand(p, 10) : std::string("Confirm");
    box.text = question;
    box.buttons = yesNo ? platform::MsgButtons::YesNo : platform::MsgButtons::OkCancel;
    box.icon = platform::MsgIcon::Question;
    box.topmost = true;
    bool yes = false;
    if (const char scripted = takeScriptedAnswer()) {
        yes = scripted == 'Y';
    } else {
        const platform::MsgResult r = platform::host().showMessage(box);
        yes = r == platform::MsgResult::Yes || r == platform::MsgResult::Ok;
    }
    p.DoAskQuestion = yes;
}

void r_err() {
    core::TPrgData& p = prg();
    core::TGetFldInfo m;
    p.GetSLFld(0, m);
    if (m.typ == 0) return;
    std::string text;
    if (core::isAlphaOperand(m)) {
        text = trimmed(lang::GetStrValue(m, lang::valueMode(p)));
    } else {
        const core::MessageTable* t = core::messageTable();
        const auto n = static_cast<std::uint16_t>(lang::GetNumValue(m, lang::valueMode(p)));
        if (const auto found = t ? t->text(n) : std::nullopt) text = trimmed(*found);
    }
    if (text.empty()) return;
    if (p.GetSLTyp(5) != 0) p.LastErrorNum = p.GetSLInt(5);
    core::DoErrMsgBox(text, "Error", false);
}

void r_caption() {
    core::TPrgData& p = prg();
    if (captionFrozen) return;
    std::string text = p.GetSLTyp(0) ? p.GetSLString(0) : std::string();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    p.CaptionHldr = text;
    CreateBaseForm().setCaption(text);
    if (p.GetSLFlag(5)) captionFrozen = true;
}

void r_scrn() {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    core::TWindow* w = activeWindow(p);
    switch (static_cast<char>(p.GetSLTyp(0))) {
    case 'L': p.ScreenOn = false; break;
    case 'U': p.ScreenOn = true; break;
    case 'R':
        p.ScreenOn = true;
        RefreshForm(p);
        break;
    case 'D':
        if (w && baseScreen()) baseScreen()->setEnabled(static_cast<std::uint32_t>(w->handle), false);
        break;
    case 'E':
        if (w && baseScreen()) baseScreen()->setEnabled(static_cast<std::uint32_t>(w->handle), true);
        break;
    default: break;
    }
}

// SETLINE: the field emptied to zero bytes, then the values of WITH from its start when
// they fit.
void r_setline() {
    core::TPrgData& p = prg();
    core::TGetFldInfo target;
    p.GetSLFld(0, target);
    if (target.typ == 0) return;
    const auto size = static_cast<std::size_t>(std::max(0, target.dsize));
    std::string value;
    const core::TSpecLinePtr with = p.GetSLInfo(5);
    if (with.Typ != 0) {
        core::TGetFldInfo items;
        p.GetFld(with.Typ, with.Loc, items);
        const lang::ValueMode mode = lang::valueMode(p);
        if (items.typ != 0) {
            const auto bytes = core::addressSpace().bytes(items.loc, static_cast<std::size_t>(std::max(0, items.dsize)));
            for (std::size_t i = 0; i + 5 <= bytes.size() && bytes[i] != 0; i += 5) {
                std::int32_t loc = 0;
                for (int b = 0; b < 4; ++b)
                    loc |= static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[i + 1 + static_cast<std::size_t>(b)]) << (8 * b));
                core::TGetFldInfo f;
                p.GetFld(static_cast<char>(bytes[i]), loc, f);
                if (f.typ != 0) value += lang::GetStrValueNoTrim(f, mode);
            }
        }
    }
    std::string bytes(size, '\0');
    if (value.size() <= size) std::copy(value.begin(), value.end(), bytes.begin());
    auto out = core::addressSpace().bytes(target.loc, size);
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

}  // namespace

void registerScreenCommands(core::Dispatch& tables) {
    tables.registerCommand(91, r_ask);
    tables.registerCommand(88, r_err);
    tables.registerCommand(189, r_caption);
    tables.registerCommand(103, r_scrn);
    tables.registerCommand(101, r_setline);
}

}  // namespace qv::ui::oldstyle
