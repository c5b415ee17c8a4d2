// ASK, MSG, ERR, CAPTION, SCRN, WHELP and SETLINE.

#include "screens/oldstyle/screen_commands.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/startup/run_time_settings.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "platform/desktop/help_viewer.h"
#include "platform/host.h"
#include "platform/paths/path_resolver.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"
#include "screens/oldstyle/screen_messages.h"
#include "library/output/visual_control.h"
#include "core/settings/sys_data.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace qv::ui::oldstyle {

namespace {

// Shared by all programs of the process: once one of them freezes the caption, later CAPTION
// commands have no effect, and nothing here thaws it.
bool captionFrozen = false;
QuestionBox questionBox = nullptr;

// Trailing blanks and zero bytes go in any mixture, but at the front only blanks do. Text made of
// nothing else comes back empty.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// A missing operand and a blank one both give an empty string; callers that must tell them apart
// test GetSLTyp themselves.
std::string textOperand(core::TPrgData& p, std::int32_t offset) {
    return p.GetSLTyp(offset) ? trimmed(p.GetSLString(offset)) : std::string();
}

void r_ask() {
    core::TPrgData& p = prg();
    const char use = letterOperand(p, 15);
    // A letter in the command wins over the setting: O asks with OK and Cancel, any other letter
    // with Yes and No. Without a letter AskYesNo decides.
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
    // The second button becomes the default only when operand 5 is present and false; leaving it
    // out keeps the first.
    Question q{box, textOperand(p, 20), textOperand(p, 25), p.GetSLTyp(5) != 0 && !p.GetSLBool(5)};
    bool yes = false;
    // A scripted answer replaces the box altogether. Y means yes and any other letter means no.
    if (const char scripted = takeScriptedAnswer()) {
        yes = scripted == 'Y';
    } else {
        // Our own box takes the program's captions and default; the host's box shows the rest.
        const bool own = questionBox && (!q.first.empty() || !q.second.empty() || q.secondDefault);
        const platform::MsgResult r = own ? questionBox(q) : platform::host().showMessage(box);
        // Both button pairs come down to one flag; any result other than Yes or OK counts as no.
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
    // An alpha operand is the message itself; any other operand is a number to look up in the
    // message table.
    if (core::isAlphaOperand(m)) {
        text = trimmed(lang::GetStrValue(m, lang::valueMode(p)));
    } else {
        const core::MessageTable* t = core::messageTable();
        const auto n = static_cast<std::uint16_t>(lang::GetNumValue(m, lang::valueMode(p)));
        if (const auto found = t ? t->text(n) : std::nullopt) text = trimmed(*found);
    }
    // A missing table, an unknown number or blank text ends here, before LastErrorNum is touched.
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
    // Frozen only after this caption has been set, so the command that freezes still shows its own
    // text.
    if (p.GetSLFlag(5)) captionFrozen = true;
}

void r_scrn() {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    core::TWindow* w = activeWindow(p);
    switch (static_cast<char>(p.GetSLTyp(0))) {
    // With ScreenOn false, RefreshForm and RefreshSingleField return at once, so fields keep
    // showing their old values. U only lifts this; stale fields wait for the next refresh.
    case 'L': p.ScreenOn = false; break;
    case 'U': p.ScreenOn = true; break;
    case 'R':
        // Must come before RefreshForm, which does nothing while ScreenOn is false.
        p.ScreenOn = true;
        RefreshForm(p);
        break;
    case 'D':
        // Goes straight to the cells, so unlike DoSetEnabled it does not consult NoGrayOut or
        // AllowGray and leaves EnabledSetTo alone.
        if (w && baseScreen()) baseScreen()->setEnabled(static_cast<std::uint32_t>(w->handle), false);
        break;
    case 'E':
        if (w && baseScreen()) baseScreen()->setEnabled(static_cast<std::uint32_t>(w->handle), true);
        break;
    default: break;
    }
}

// One panel for each program; handle 0 means that none is showing.
struct MessagePanel final : core::ProgramState {
    std::uint32_t handle = 0;
};

bool runFileIsOldStyle(const core::TPrgData& p) {
    std::string name = p.CurrentPrgName;
    // Upper case makes menu.run match as well. The cast is needed because toupper is undefined for
    // negative char values.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return !p.WinPrg && name.size() >= 4 && name.compare(name.size() - 4, 4, ".RUN") == 0;
}

// MSG: a message box; with NOWAIT in an old-style program a white panel across the middle
// of the screen that stays while the program goes on, until the next REDSP.
void r_message() {
    core::TPrgData& p = prg();
    const std::string text = textOperand(p, 0);
    const bool sound = p.GetSLFlag(6);
    if (p.GetSLFlag(5) && runFileIsOldStyle(p)) {
        // Only one handle is kept, so an earlier panel has to go before its handle is overwritten.
        freeMessagePanel(p);
        cells::CellScreen& screen = CreateBaseForm();
        const core::TSysData& s = sys();
        cells::WindowSpec spec;
        spec.left = 6;
        // With 25 rows and 80 columns the panel covers rows 11 to 14 and columns 6 to 75.
        spec.top = std::max(1, s.VideoRows / 2 - 1);
        spec.height = 4;
        spec.width = std::max(1, s.VideoCols - 10);
        spec.bkg = 0xFFFFFF;
        spec.text = 0;
        const core::TVisualControl& vc = core::programWindows(p);
        spec.parent = vc.BaseWind ? static_cast<std::uint32_t>(vc.BaseWind->handle) : 0;
        const std::uint32_t h = screen.createWindow(spec);
        std::vector<std::string> lines = SetupMemo(text, spec.width);
        // Text beyond four lines is dropped. This also keeps the unsigned subtraction below from
        // wrapping round.
        if (lines.size() > 4) lines.resize(4);
        // Centres the text vertically: one line goes on row 2, two start on row 2, three or four
        // on row 1.
        const auto first = static_cast<std::int32_t>(4 - lines.size()) / 2 + 1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto len = static_cast<std::int32_t>(lines[i].size());
            // Centred within the width: 20 characters in 70 columns start at column 26.
            screen.writeContent(h, first + static_cast<std::int32_t>(i), (spec.width - len) / 2 + 1, lines[i]);
        }
        screen.raise(h);
        p.state<MessagePanel>().handle = h;
        return;
    }
    const bool warning = letterOperand(p, 10) == 'W';
    platform::MessageBoxRequest box;
    box.caption = p.GetSLTyp(15) ? textOperand(p, 15) : std::string(warning ? "Warning" : "Information");
    box.text = text;
    box.icon = warning ? platform::MsgIcon::Warning : platform::MsgIcon::Information;
    box.topmost = true;
    if (sound) platform::host().beep(warning ? platform::MsgIcon::Warning : platform::MsgIcon::None);
    platform::host().showMessage(box);
}

// A help file's host path, looked up in any case beside the data.
std::string helpFilePath(const std::string& name) {
    // Without a default path the search starts in the current directory. A name that cannot be
    // resolved gives an empty path.
    const std::string dir = core::runTimeSettings().DfltPath;
    platform::PathSettings ps;
    ps.base = dir.empty() ? std::filesystem::current_path() : std::filesystem::path(dir);
    ps.defaultRoot = ps.base.root_path();
    auto resolved = platform::PathResolver(ps).resolve(name);
    return resolved ? resolved->string() : std::string();
}

// WHELP: the help file's viewer, by its kind. Viewers are outside programs started with an
// argument vector; where one is missing nothing is shown.
void r_whelp() {
    core::TPrgData& p = prg();
    std::string name = textOperand(p, 0);
    // The global help file stands in only when the command names none; with neither, nothing is
    // opened.
    if (name.empty()) name = trimmed(core::runTimeSettings().GloHelpFileName);
    if (name.empty()) return;
    platform::showHelpFile(helpFilePath(name), textOperand(p, 10), optionalInt(p, 5));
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
    const lang::ValueMode mode = lang::valueMode(p);
    for (const core::TSpecLinePtr& item : listOperandRefs(p, p.GetSLInfo(5))) {
        core::TGetFldInfo f;
        p.GetFld(item.Typ, item.Loc, f);
        // Values are joined untrimmed so that each keeps its width: two values of 4 bytes fill
        // bytes 0 to 3 and 4 to 7 of a 10-byte field, and the rest stays zero.
        if (f.typ != 0) value += lang::GetStrValueNoTrim(f, mode);
    }
    std::string bytes(size, '\0');
    // Values that are too long are not cut: 12 bytes for a 10-byte field leave it all zeros. The
    // target is written only after all values were read, so it may itself be among them.
    if (value.size() <= size) std::copy(value.begin(), value.end(), bytes.begin());
    auto out = core::addressSpace().bytes(target.loc, size);
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

}  // namespace

// Passing null returns ASK to the host's message box.
void setQuestionBox(QuestionBox box) { questionBox = box; }

// The base form may have been freed since the panel was made, so the handle is looked up first. It
// is set to 0 either way, which makes a second call harmless.
void freeMessagePanel(core::TPrgData& p) {
    MessagePanel& m = p.state<MessagePanel>();
    if (m.handle == 0) return;
    if (cells::CellScreen* s = baseScreen(); s && s->find(m.handle)) s->free(m.handle);
    m.handle = 0;
}

void registerScreenCommands(core::Dispatch& tables) {
    tables.registerCommand(106, r_message);
    tables.registerCommand(198, r_whelp);
    tables.registerCommand(91, r_ask);
    tables.registerCommand(88, r_err);
    tables.registerCommand(189, r_caption);
    tables.registerCommand(103, r_scrn);
    tables.registerCommand(101, r_setline);
}

}  // namespace qv::ui::oldstyle
