// NMENU: a menu window of choice lines, one highlighted, chosen by keys or clicks; sub-menus
// by negative return values.

#include "screens/oldstyle/menu_commands.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/settings/sys_data.h"
#include "core/traps/key_traps.h"
#include "core/traps/trap_operations.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"

#include <algorithm>
#include <array>
#include <memory>

namespace qv::ui::oldstyle {

namespace {

namespace at {
constexpr std::int32_t choices = 0, pos = 5, wdt = 20, nch = 25, help = 35, ttlw = 40, ttl = 45, cntr = 50,
                       box = 55, shd = 60, array = 66, lta = 82, rta = 86, len = 90, autoEnd = 100,
                       onMove = 102, useTraps = 107, useColors = 123, returnVal = 124, subMenu = 129,
                       noEsc = 134;
}
constexpr std::int32_t kMaxChoices = 254, kMaxSubMenus = 50;
constexpr std::int32_t kNoChoices = 261, kArrayShort = 419;
// Traps the menu reads as its own keys unless USE_TRAPS is given.
constexpr std::array<std::int32_t, 8> kMenuKeyTraps = {1, 11, 13, 14, 18, 19, 16, 17};

struct Choice {
    std::string text;
    std::int32_t line = 0;     // content row
    std::int32_t value = 0;
    char key = 0;
};

struct Menu {
    std::uint32_t window = 0;
    std::vector<Choice> choices;     // selectable ones, from index 0 = choice 1
    std::int32_t current = 0;        // 1-based, 0 none
    std::int32_t value = 0;
    bool autoEnd = false, useTraps = false, noEsc = false;
    std::int32_t lta = 0, rta = 0;
    core::TSpecLinePtr cntr{}, onMove{}, help{};
    cells::Color mainBkg = 0, mainText = 0, selBkg = 0, selText = 0;
};

struct MenuState final : core::ProgramState {
    std::array<std::unique_ptr<Menu>, kMaxSubMenus + 1> subMenus{};
};

std::vector<core::TGetFldInfo> listOperands(core::TPrgData& p, const core::TSpecLinePtr& list) {
    std::vector<core::TGetFldInfo> out;
    if (list.Typ == 0) return out;
    core::TGetFldInfo items;
    p.GetFld(list.Typ, list.Loc, items);
    if (items.typ == 0) return out;
    const auto bytes = core::addressSpace().bytes(items.loc, static_cast<std::size_t>(std::max(0, items.dsize)));
    for (std::size_t i = 0; i + 5 <= bytes.size() && bytes[i] != 0; i += 5) {
        std::int32_t loc = 0;
        for (int b = 0; b < 4; ++b)
            loc |= static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[i + 1 + static_cast<std::size_t>(b)]) << (8 * b));
        core::TGetFldInfo f;
        p.GetFld(static_cast<char>(bytes[i]), loc, f);
        out.push_back(f);
    }
    return out;
}

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

void highlight(core::TPrgData& p, Menu& m, std::int32_t choice) {
    cells::CellWindow* w = baseScreen() ? baseScreen()->find(m.window) : nullptr;
    if (!w || choice < 1 || choice > static_cast<std::int32_t>(m.choices.size())) return;
    const auto lineOf = [&](std::int32_t c) {
        return static_cast<std::size_t>(w->tOffset + m.choices[static_cast<std::size_t>(c - 1)].line - 1);
    };
    if (m.current > 0) {
        w->lineBkg[lineOf(m.current)] = m.mainBkg;
        w->lineText[lineOf(m.current)] = m.mainText;
    }
    m.current = choice;
    w->lineBkg[lineOf(choice)] = m.selBkg;
    w->lineText[lineOf(choice)] = m.selText;
    m.value = m.choices[static_cast<std::size_t>(choice - 1)].value;
    baseScreen()->changed();
    if (m.cntr.Typ != 0) {
        core::AddressBlock b(2);
        const auto v = static_cast<std::int16_t>(choice);
        std::memcpy(b.data(), &v, 2);
        lang::SaveFldValue(p, m.cntr.Typ, m.cntr.Loc, lang::fieldInfo('I', b.addr(), 5, 2));
    }
    if (m.onMove.Typ != 0) {
        core::TGetFldInfo ignored;
        p.GetFld(m.onMove.Typ, m.onMove.Loc, ignored);
    }
}

// Builds the menu window (hidden) from the command's spec line; nullptr when it cannot.
std::unique_ptr<Menu> buildMenu(core::TPrgData& p) {
    auto m = std::make_unique<Menu>();
    const core::TSysData& s = sys();
    if (p.GetSLFlag(at::useColors)) {
        m->mainBkg = s.MenuMainBkgColor;
        m->mainText = s.MenuMainTextColor;
        m->selBkg = s.MenuSelBkgColor;
        m->selText = s.MenuSelTextColor;
    }
    if (!m->mainBkg) m->mainBkg = static_cast<cells::Color>(s.MenuBkg);
    if (!m->mainText) m->mainText = static_cast<cells::Color>(s.MenuText);
    if (!m->selBkg) m->selBkg = static_cast<cells::Color>(s.ChoiceBkg);
    if (!m->selText) m->selText = static_cast<cells::Color>(s.ChoiceText);
    m->autoEnd = p.GetSLFlag(at::autoEnd);
    m->useTraps = p.GetSLFlag(at::useTraps);
    m->noEsc = p.GetSLTyp(at::noEsc) != 0 && p.GetSLBool(at::noEsc);
    m->lta = p.GetSLLoc(at::lta);
    m->rta = p.GetSLLoc(at::rta);
    m->cntr = p.GetSLInfo(at::cntr);
    m->onMove = p.GetSLInfo(at::onMove);
    m->help = p.GetSLInfo(at::help);

    // The choices and their values.
    std::vector<std::string> texts;
    std::vector<std::int32_t> values;
    const lang::ValueMode mode = lang::valueMode(p);
    if (p.GetSLFlag(at::array)) {
        const std::int32_t n = p.GetSLInt(at::nch);
        core::TGetFldInfo arr, ret;
        p.GetSLFld(at::choices, arr);
        p.GetSLFld(at::returnVal, ret);
        const bool haveRet = ret.typ != 0;
        if (n <= 0) core::DoWarnErr(kNoChoices);
        else if (arr.arrayNum < n || (haveRet && ret.arrayNum < n)) core::DoWarnErr(kArrayShort);
        else {
            for (std::int32_t i = 1; i <= n; ++i) {
                const auto e = lang::GetArrayLoc2(i, arr);
                texts.push_back(e ? rtrim(lang::GetStrValueNoTrim(*e, mode)) : std::string());
                std::int32_t v = 0;
                if (haveRet) {
                    if (const auto r = lang::GetArrayLoc2(i, ret)) {
                        // The first four bytes of the element, however short it is.
                        std::uint8_t b[4] = {};
                        const auto bytes = core::addressSpace().bytes(r->loc, static_cast<std::size_t>(std::min(4, std::max(0, r->isize))));
                        std::copy(bytes.begin(), bytes.end(), b);
                        std::memcpy(&v, b, 4);
                    }
                }
                values.push_back(v);
            }
        }
    } else {
        for (const core::TGetFldInfo& f : listOperands(p, p.GetSLInfo(at::choices)))
            texts.push_back(rtrim(lang::GetStrValueNoTrim(f, mode)));
        for (const core::TGetFldInfo& f : listOperands(p, p.GetSLInfo(at::returnVal)))
            values.push_back(static_cast<std::int32_t>(lang::GetNumValue(f, mode)));
    }

    WindowArgs a;
    const auto pos = p.GetSLAt(at::pos);
    a.left = std::max(1, pos.X);
    a.top = std::max(1, pos.Y);
    a.height = std::max(1, p.GetSLInt(at::len));
    a.width = std::max(1, p.GetSLInt(at::wdt));
    a.border = letterOperand(p, at::box);
    a.shadow = letterOperand(p, at::shd);
    a.titleWhere = letterOperand(p, at::ttlw);
    a.title = p.GetSLTyp(at::ttl) ? rtrim(p.GetSLString(at::ttl)) : std::string();
    a.windowColor = m->mainBkg;
    a.windowTextColor = m->mainText;
    a.dontShow = true;
    core::TWindow* w = CreateWindow(p, a, true);
    if (!w) return nullptr;
    m->window = static_cast<std::uint32_t>(w->handle);
    cells::CellScreen& screen = *baseScreen();
    const cells::CellWindow* c = screen.find(m->window);
    // Choices past the window's rows (or past 254) have no line: the list is cut there.
    const std::int32_t rows = std::min(c->maxRows, kMaxChoices);
    for (std::size_t i = 0; i < texts.size() && static_cast<std::int32_t>(i) < rows; ++i) {
        const std::int32_t line = static_cast<std::int32_t>(i) + 1;
        const std::string& t = texts[i];
        if (t == "--" || t == "==") {
            screen.writeContent(m->window, line, 1, std::string(static_cast<std::size_t>(c->maxCols), t[0]));
            continue;
        }
        Choice ch;
        ch.text = t;
        ch.line = line;
        ch.value = m->choices.size() < values.size() ? values[m->choices.size()] : 0;
        // Without return values a choice answers with its number.
        if (values.empty()) ch.value = static_cast<std::int32_t>(m->choices.size()) + 1;
        for (char k : t)
            if ((k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z')) {
                ch.key = k;
                break;
            }
        screen.writeContent(m->window, line, 1, t);
        m->choices.push_back(ch);
    }
    return m;
}

std::int32_t runMenu(core::TPrgData& p, Menu& m, bool& escaped);

// A sub-menu named by a negative value; its result, 0 for Esc.
std::int32_t runSubMenu(core::TPrgData& p, std::int32_t n) {
    MenuState& ms = p.state<MenuState>();
    if (n < 1 || n > kMaxSubMenus || !ms.subMenus[static_cast<std::size_t>(n)]) return 0;
    Menu& sub = *ms.subMenus[static_cast<std::size_t>(n)];
    if (!baseScreen() || !baseScreen()->find(sub.window)) return 0;
    baseScreen()->setVisible(sub.window, true);
    baseScreen()->raise(sub.window);
    bool escaped = false;
    const std::int32_t v = runMenu(p, sub, escaped);
    baseScreen()->setVisible(sub.window, false);
    return escaped ? 0 : v;
}

std::int32_t runMenu(core::TPrgData& p, Menu& m, bool& escaped) {
    InputState& st = inputState(p);
    const bool wasIn = st.inOldMenu, wasArrows = st.changeArrows;
    const std::uint32_t wasWindow = st.menuWindow;
    st.menuWindow = m.window;
    st.menuClick = 0;
    st.inOldMenu = true;
    st.changeArrows = true;
    p.KeyPressed = false;
    p.EscPressed = false;
    p.TrapWaiting = false;
    p.FButtonClickAlready = false;
    const auto n = static_cast<std::int32_t>(m.choices.size());
    std::int32_t first = m.cntr.Typ ? static_cast<std::int32_t>(p.GetInt(m.cntr.Typ, m.cntr.Loc)) : 0;
    if (first < 1 || first > n) first = 1;
    m.current = 0;
    if (n > 0) highlight(p, m, first);
    bool done = false;
    escaped = false;
    while (!done && !p.QuitPrg) {
        if (p.EscPressed) {
            p.EscPressed = false;
            if (!m.noEsc) {
                escaped = true;
                break;
            }
        }
        if (st.menuClick > 0) {
            const std::int32_t line = st.menuClick;
            st.menuClick = 0;
            for (std::int32_t c = 1; c <= n; ++c)
                if (m.choices[static_cast<std::size_t>(c - 1)].line == line) {
                    highlight(p, m, c);
                    done = true;
                }
            continue;
        }
        if (!p.KeyPressed) {
            if (!waitStep(p)) break;
            continue;
        }
        p.KeyPressed = false;
        const std::int32_t trap = p.TrapWaiting ? p.TrapWaitingNum : 0;
        const bool menuKeyTrap = std::find(kMenuKeyTraps.begin(), kMenuKeyTraps.end(), trap) != kMenuKeyTraps.end();
        if (p.TrapWaiting && trap > 0 && (m.useTraps || !menuKeyTrap)) {
            core::SetTrap(p, true);
            escaped = true;
            break;
        }
        p.TrapWaiting = false;
        p.TrapWaitingNum = 0;
        namespace vk = core::vk;
        const std::int32_t key = p.LastKey == 999 ? 0 : p.LastKey;
        if (key == vk::Escape) {
            if (!m.noEsc) {
                escaped = true;
                break;
            }
        } else if (key == vk::End) {
            highlight(p, m, n);
        } else if (key == vk::Home) {
            highlight(p, m, 1);
        } else if (key == vk::Up) {
            if (m.current > 1) highlight(p, m, m.current - 1);
        } else if (key == vk::Down) {
            if (m.current < n) highlight(p, m, m.current + 1);
        } else if (key == vk::Left || key == vk::Right) {
            const std::int32_t label = key == vk::Left ? m.lta : m.rta;
            if (label > 0) {
                p.jumpToLabel(label);
                escaped = true;
                break;
            }
        } else if (key == vk::F1) {
            if (m.help.Typ != 0) {
                core::TGetFldInfo ignored;
                p.GetFld(m.help.Typ, m.help.Loc, ignored);
            }
        } else if (key == vk::Return) {
            done = true;
        } else {
            char ch = static_cast<char>(p.LastChr & 0xFF);
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            if (ch >= '0' && ch <= 'Z') {
                for (std::int32_t c = 1; c <= n; ++c)
                    if (m.choices[static_cast<std::size_t>(c - 1)].key == ch) {
                        highlight(p, m, c);
                        if (m.autoEnd) done = true;
                        break;
                    }
            }
        }
        if (done && m.value < 0) {
            // A negative value opens that sub-menu; Esc there comes back to this one.
            const std::int32_t sub = runSubMenu(p, -m.value);
            if (sub == 0 && !p.QuitPrg) {
                done = false;
                highlight(p, m, m.current);
                continue;
            }
            m.value = sub;
        }
    }
    st.inOldMenu = wasIn;
    st.changeArrows = wasArrows;
    st.menuWindow = wasWindow;
    return escaped ? 0 : m.value;
}

void r_menu() {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    if (!core::programWindows(p).BaseWind) CreateBaseWindow(p);
    InputState& st = inputState(p);
    // A sub-menu is built now and kept hidden for the menu that names it.
    if (p.FSLSizeHldr >= 126 && p.GetSLInt(at::subMenu) != 0) {
        const std::int32_t n = p.GetSLInt(at::subMenu);
        if (n < 1 || n > kMaxSubMenus) {
            core::DoWarnErrDirect("A sub-menu number must be between 1 and 50.");
            return;
        }
        auto& slot = p.state<MenuState>().subMenus[static_cast<std::size_t>(n)];
        if (slot && baseScreen()) baseScreen()->free(slot->window);
        slot = buildMenu(p);
        return;
    }
    const bool wasEntering = st.duringEnter;
    st.duringEnter = false;
    core::TVisualControl& vc = core::programWindows(p);
    vc.Saves(true);
    std::unique_ptr<Menu> m = buildMenu(p);
    std::int32_t result = 0;
    if (m) {
        baseScreen()->setVisible(m->window, true);
        baseScreen()->raise(m->window);
        const core::TSpecLinePtr cntr = m->cntr;
        const core::TSaveSpecLine line = p.SaveSpecLine();
        bool escaped = false;
        result = runMenu(p, *m, escaped);
        const std::int32_t ptr = p.FPrgPtr;
        p.RestoreSpecLine(line);
        p.FPrgPtr = ptr;
        // Esc leaves 0; a value goes in; without one the highlighted choice's number stays.
        if (cntr.Typ != 0 && (escaped || result > 0)) storeInt(p, at::cntr, escaped ? 0 : result);
    }
    // A program stopped while the menu waited keeps its screen as it was.
    if (p.QuitPrg) return;
    vc.Redisplay(0, true);
    if (core::TWindow* a = activeWindow(p)) DoSetEnabled(p, *a, true);
    st.duringEnter = wasEntering;
}

}  // namespace

void registerMenuCommands(core::Dispatch& tables) { tables.registerCommand(27, r_menu); }

}  // namespace qv::ui::oldstyle
