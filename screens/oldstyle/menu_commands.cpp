// NMENU: a menu window of choice lines, one highlighted, chosen by keys or clicks; sub-menus
// by negative return values. MENU: the older menu of choices at stored rows and columns.

#include "screens/oldstyle/menu_commands.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/memory/address_space.h"
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/settings/sys_data.h"
#include "core/traps/key_traps.h"
#include "core/traps/trap_operations.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "platform/host.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"

#include <algorithm>
#include <array>
#include <memory>

namespace qv::ui::oldstyle {

namespace {

namespace at {
// Offsets of NMENU's operands within its spec line, passed to the GetSL calls in buildMenu and
// r_menu.
constexpr std::int32_t choices = 0, pos = 5, wdt = 20, nch = 25, help = 35, ttlw = 40, ttl = 45, cntr = 50,
                       box = 55, shd = 60, array = 66, lta = 82, rta = 86, len = 90, autoEnd = 100,
                       onMove = 102, useTraps = 107, useColors = 123, returnVal = 124, subMenu = 129,
                       noEsc = 134;
}
// Only choices up to 254 get a line, while sub-menu numbers run from 1 to 50.
constexpr std::int32_t kMaxChoices = 254, kMaxSubMenus = 50;
// Error numbers for DoWarnErr: no choices at all, and an array with fewer elements than the choice
// count.
constexpr std::int32_t kNoChoices = 261, kArrayShort = 419;
// Traps the menu reads as its own keys unless USE_TRAPS is given (F1, ESC, UPAR, DNAR, LT_A,
// RT_A, HOME, END), and those keys.
constexpr std::array<std::int32_t, 8> kMenuKeyTraps = {1, 11, 13, 14, 18, 19, 20, 21};
// Runs parallel to kMenuKeyTraps: runMenu finds a trap's index there and reads the key at the same
// index here, so both arrays must keep the same order. Trap 13 stands at index 2, which gives the
// up arrow.
constexpr std::array<std::int32_t, 8> kMenuTrapKeys = {core::vk::F1,   core::vk::Escape, core::vk::Up,   core::vk::Down,
                                                       core::vk::Left, core::vk::Right,  core::vk::Home, core::vk::End};

// One selectable line. Separator lines get no Choice, so a choice's number can be smaller than its
// content row.
struct Choice {
    std::string text;
    std::int32_t line = 0;     // content row
    // What the menu answers when this choice is taken; a negative value -n names sub-menu n.
    std::int32_t value = 0;
    // Digit or capital letter that selects the choice, 0 when its text has none.
    char key = 0;
};

// A built menu and its running state. It refers to its window by handle and looks it up again on
// each use, so a window that has gone away is noticed as a null result.
struct Menu {
    std::uint32_t window = 0;
    std::vector<Choice> choices;     // selectable ones, from index 0 = choice 1
    std::int32_t current = 0;        // 1-based, 0 none
    // Follows the highlight: highlight() copies the choice's value here, and a sub-menu's answer
    // may replace it.
    std::int32_t value = 0;
    bool autoEnd = false, useTraps = false, noEsc = false;
    bool jumped = false;   // left by a trap or an arrow's label
    // Labels to jump to on the left and right arrows; 0 or less means the arrow does nothing.
    std::int32_t lta = 0, rta = 0;
    core::TSpecLinePtr cntr{}, onMove{}, help{};
    cells::Color mainBkg = 0, mainText = 0, selBkg = 0, selText = 0;
};

// Sub-menus built ahead by r_menu, kept with the program's own state. A sub-menu's number is its
// index, so the array has one extra slot and index 0 stays empty.
struct MenuState final : core::ProgramState {
    std::array<std::unique_ptr<Menu>, kMaxSubMenus + 1> subMenus{};
};

// Evaluates the list's operand references in order, so that result i belongs to reference i.
std::vector<core::TGetFldInfo> listOperands(core::TPrgData& p, const core::TSpecLinePtr& list) {
    std::vector<core::TGetFldInfo> out;
    for (const core::TSpecLinePtr& ref : listOperandRefs(p, list)) {
        core::TGetFldInfo f;
        p.GetFld(ref.Typ, ref.Loc, f);
        out.push_back(f);
    }
    return out;
}

// The key state a running menu sets on the program, put back when the menu ends, and the
// choice it highlights first: the counter's, or 1 when that names none.
class MenuWait {
public:
    // The old state is copied in the initialisers, before the body overwrites it. The counter has
    // to be read here too, because the first highlight() call writes to it.
    MenuWait(core::TPrgData& p, std::uint32_t window, core::TSpecLinePtr cntr, std::int32_t choices)
        : st_(inputState(p)), wasIn_(st_.inOldMenu), wasArrows_(st_.changeArrows), wasWindow_(st_.menuWindow) {
        st_.menuWindow = window;
        st_.menuClick = 0;
        st_.inOldMenu = true;
        st_.changeArrows = true;
        // Keys, Esc and traps left from before the menu are dropped, or they would answer it at
        // once.
        p.KeyPressed = false;
        p.EscPressed = false;
        p.TrapWaiting = false;
        p.FButtonClickAlready = false;
        first_ = cntr.Typ ? static_cast<std::int32_t>(p.GetInt(cntr.Typ, cntr.Loc)) : 0;
        if (first_ < 1 || first_ > choices) first_ = 1;
    }
    // Runs on every way out of the menu loop. After a sub-menu it makes the parent's window the
    // click target again, since the parent's own MenuWait is still alive.
    ~MenuWait() {
        st_.inOldMenu = wasIn_;
        st_.changeArrows = wasArrows_;
        st_.menuWindow = wasWindow_;
    }
    // A copy would put the saved state back a second time, possibly while another menu is running.
    MenuWait(const MenuWait&) = delete;
    MenuWait& operator=(const MenuWait&) = delete;

    std::int32_t first() const { return first_; }

private:
    // Declared before the saved values because their initialisers read through it, and members are
    // initialised in order of declaration.
    InputState& st_;
    bool wasIn_, wasArrows_;
    std::uint32_t wasWindow_;
    std::int32_t first_ = 1;
};

// Strips trailing blanks and NUL bytes, as fixed-length fields may be padded with either.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Moves the highlight to a choice, sets m.value, then stores the counter and evaluates the on-move
// operand. A choice outside 1 to the number of choices changes nothing, so callers may pass n or 1
// for an empty menu.
void highlight(core::TPrgData& p, Menu& m, std::int32_t choice) {
    cells::CellWindow* w = baseScreen() ? baseScreen()->find(m.window) : nullptr;
    if (!w || choice < 1 || choice > static_cast<std::int32_t>(m.choices.size())) return;
    // Turns a choice into an index of the window's line colours, which also count the rows above
    // the content. With tOffset 1, content row 1 is index 1.
    const auto lineOf = [&](std::int32_t c) {
        return static_cast<std::size_t>(w->tOffset + m.choices[static_cast<std::size_t>(c - 1)].line - 1);
    };
    // The old line is reset before the new one is painted, so highlighting the current choice
    // again leaves it selected.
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
        // fieldInfo describes a value by its address, so the choice number is first placed in a
        // two-byte block that has one.
        core::AddressBlock b(2);
        const auto v = static_cast<std::int16_t>(choice);
        std::memcpy(b.data(), &v, 2);
        lang::SaveFldValue(p, m.cntr.Typ, m.cntr.Loc, lang::fieldInfo('I', b.addr(), 5, 2));
    }
    // Evaluated for its effect only, the result being thrown away. It comes after the counter is
    // saved, so whatever it runs can read the new choice number.
    if (m.onMove.Typ != 0) {
        core::TGetFldInfo ignored;
        p.GetFld(m.onMove.Typ, m.onMove.Loc, ignored);
    }
}

// Builds the menu window (hidden) from the command's spec line; nullptr when it cannot.
std::unique_ptr<Menu> buildMenu(core::TPrgData& p) {
    auto m = std::make_unique<Menu>();
    const core::TSysData& s = sys();
    // With USE_COLORS the Menu...Color settings come first. A colour of 0 counts as not set, so
    // each one still missing falls back on the general menu settings below.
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
    // The type is tested first so that a missing operand means Esc is allowed.
    m->noEsc = p.GetSLTyp(at::noEsc) != 0 && p.GetSLBool(at::noEsc);
    m->lta = p.GetSLLoc(at::lta);
    m->rta = p.GetSLLoc(at::rta);
    m->cntr = p.GetSLInfo(at::cntr);
    m->onMove = p.GetSLInfo(at::onMove);
    m->help = p.GetSLInfo(at::help);

    // The choices and their values.
    std::vector<std::string> texts;
    // Stays empty when the list form names no return values, which the loop at the end takes as a
    // sign to number the choices.
    std::vector<std::int32_t> values;
    const lang::ValueMode mode = lang::valueMode(p);
    // The choices come either from an array with an explicit count or from a list of operands.
    // Both forms end up in texts and values.
    if (p.GetSLFlag(at::array)) {
        const std::int32_t n = p.GetSLInt(at::nch);
        core::TGetFldInfo arr, ret;
        p.GetSLFld(at::choices, arr);
        p.GetSLFld(at::returnVal, ret);
        const bool haveRet = ret.typ != 0;
        // Both arrays must hold at least n elements: a count of 5 with an array of 4 reports
        // kArrayShort. After either warning texts stays empty, and the window is still built
        // without choices.
        if (n <= 0) core::DoWarnErr(kNoChoices);
        else if (arr.arrayNum < n || (haveRet && ret.arrayNum < n)) core::DoWarnErr(kArrayShort);
        else {
            for (std::int32_t i = 1; i <= n; ++i) {
                // An element that cannot be located becomes an empty text, so the later elements
                // keep their rows.
                const auto e = lang::GetArrayLoc2(i, arr);
                texts.push_back(e ? rtrim(lang::GetStrValueNoTrim(*e, mode)) : std::string());
                std::int32_t v = 0;
                if (haveRet) {
                    if (const auto r = lang::GetArrayLoc2(i, ret)) {
                        // The first four bytes of the element, however short it is.
                        std::uint8_t b[4] = {};
                        // The size is held between 0 and 4. A shorter element fills only the first
                        // bytes of b, and the others stay zero.
                        const auto bytes = core::addressSpace().bytes(r->loc, static_cast<std::size_t>(std::min(4, std::max(0, r->isize))));
                        std::copy(bytes.begin(), bytes.end(), b);
                        std::memcpy(&v, b, 4);
                    }
                }
                // Pushed even without a return array, so in the array form the values are then all
                // 0 and the choices are not numbered.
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
    // Position and size are at least 1, whatever the operands hold.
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
    // Created hidden so the lines can be written first; r_menu or runSubMenu shows it when it is
    // to run.
    a.dontShow = true;
    core::TWindow* w = CreateWindow(p, a, true);
    if (!w) return nullptr;
    m->window = static_cast<std::uint32_t>(w->handle);
    cells::CellScreen& screen = *baseScreen();
    const cells::CellWindow* c = screen.find(m->window);
    // Choices past the window's rows (or past 254) have no line: the list is cut there.
    const std::int32_t rows = std::min(c->maxRows, kMaxChoices);
    // Row i + 1 belongs to text i, whether that text is a choice or a separator.
    for (std::size_t i = 0; i < texts.size() && static_cast<std::int32_t>(i) < rows; ++i) {
        const std::int32_t line = static_cast<std::int32_t>(i) + 1;
        const std::string& t = texts[i];
        // A text of just two dashes or two equal signs draws a line of that character across the
        // window. It takes up a row but no choice number.
        if (t == "--" || t == "==") {
            screen.writeContent(m->window, line, 1, std::string(static_cast<std::size_t>(c->maxCols), t[0]));
            continue;
        }
        Choice ch;
        ch.text = t;
        ch.line = line;
        // Indexed by the choices made so far, not by row, so a separator uses up no value. The
        // list "Add", "--", "Quit" with values 10 and 20 puts Quit on row 3 as choice 2, with
        // value 20.
        ch.value = m->choices.size() < values.size() ? values[m->choices.size()] : 0;
        // Without return values a choice answers with its number.
        if (values.empty()) ch.value = static_cast<std::int32_t>(m->choices.size()) + 1;
        // The first digit or capital letter becomes the key: "Add" gives A and "eXit" gives X. A
        // text all in small letters has no key and is reached by arrows or a click.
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

// Declared ahead because runMenu and runSubMenu call each other, which lets sub-menus open further
// sub-menus.
std::int32_t runMenu(core::TPrgData& p, Menu& m, bool& escaped);

// A sub-menu named by a negative value; its result, 0 for Esc.
std::int32_t runSubMenu(core::TPrgData& p, std::int32_t n, bool& jumped) {
    MenuState& ms = p.state<MenuState>();
    // A number outside the range, or one never built, answers 0 like Esc, so the calling menu
    // stays open.
    if (n < 1 || n > kMaxSubMenus || !ms.subMenus[static_cast<std::size_t>(n)]) return 0;
    Menu& sub = *ms.subMenus[static_cast<std::size_t>(n)];
    if (!baseScreen() || !baseScreen()->find(sub.window)) return 0;
    // Shown and raised only for this run and hidden again afterwards. The window and its Menu stay
    // in the slot for the next time.
    baseScreen()->setVisible(sub.window, true);
    baseScreen()->raise(sub.window);
    bool escaped = false;
    const std::int32_t v = runMenu(p, sub, escaped);
    // Passed up so that the calling menu ends as well: the program is already bound for another
    // place.
    jumped = sub.jumped;
    baseScreen()->setVisible(sub.window, false);
    return escaped ? 0 : v;
}

// Waits for keys, clicks and traps until a choice is taken or the menu is left, and returns 0 for
// Esc or else m.value. When m.jumped is set, the value is just that of the choice highlighted at
// the time.
std::int32_t runMenu(core::TPrgData& p, Menu& m, bool& escaped) {
    InputState& st = inputState(p);
    const auto n = static_cast<std::int32_t>(m.choices.size());
    // Held for its destructor, which restores the input state on every break below.
    const MenuWait wait(p, m.window, m.cntr, n);
    const std::int32_t first = wait.first();
    m.current = 0;
    // Cleared for each run because a sub-menu's Menu is used again.
    m.jumped = false;
    if (n > 0) highlight(p, m, first);
    bool done = false;
    escaped = false;
    while (!done && !p.QuitPrg) {
        // The flag is cleared even when Esc is not allowed, so that the press is dropped and not
        // seen again on the next pass.
        if (p.EscPressed) {
            p.EscPressed = false;
            if (!m.noEsc) {
                escaped = true;
                break;
            }
        }
        // menuClick holds the clicked content row. It is matched against the choices' rows, so a
        // click on a separator finds nothing and the menu stays open.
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
            // When waitStep returns false the menu ends with the highlighted choice's value.
            if (!waitStep(p)) break;
            continue;
        }
        p.KeyPressed = false;
        const std::int32_t trap = p.TrapWaiting ? p.TrapWaitingNum : 0;
        const bool menuKeyTrap = std::find(kMenuKeyTraps.begin(), kMenuKeyTraps.end(), trap) != kMenuKeyTraps.end();
        // A waiting trap ends the menu unless it is one of the menu's own keys and USE_TRAPS is
        // off. Trap 13 then just moves the highlight up, while a trap outside kMenuKeyTraps is
        // always passed on.
        if (p.TrapWaiting && trap > 0 && (m.useTraps || !menuKeyTrap)) {
            // The trap's routine takes over; the counter keeps the highlighted choice.
            core::SetTrap(p, true);
            m.jumped = true;
            break;
        }
        // Worked out before the trap fields are cleared, since the choice of key below still
        // depends on it.
        const bool trapped = p.TrapWaiting && menuKeyTrap;
        p.TrapWaiting = false;
        p.TrapWaitingNum = 0;
        namespace vk = core::vk;
        // A key its trap took (999) is the menu's own key again.
        const std::int32_t key =
            trapped ? kMenuTrapKeys[static_cast<std::size_t>(
                          std::find(kMenuKeyTraps.begin(), kMenuKeyTraps.end(), trap) - kMenuKeyTraps.begin())]
            : p.LastKey == 999 ? 0
                               : p.LastKey;
        // Esc can arrive as a key or a converted trap as well as through EscPressed, so NO_ESC is
        // tested in both places.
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
            // The arrows stop at the first and last choice; only the older menu wraps round.
            if (m.current > 1) highlight(p, m, m.current - 1);
        } else if (key == vk::Down) {
            if (m.current < n) highlight(p, m, m.current + 1);
        } else if (key == vk::Left || key == vk::Right) {
            const std::int32_t label = key == vk::Left ? m.lta : m.rta;
            if (label > 0) {
                // The jump moves the program's position at once, and r_menu takes care to keep it
                // when it restores the spec line.
                p.jumpToLabel(label);
                m.jumped = true;
                break;
            }
        } else if (key == vk::F1) {
            if (m.help.Typ != 0) {
                core::TGetFldInfo ignored;
                p.GetFld(m.help.Typ, m.help.Loc, ignored);
            }
        } else if (key == vk::Return) {
            // m.value already holds the highlighted choice's value, or 0 in a menu without
            // choices.
            done = true;
        } else {
            // Small letters are folded to capitals because the stored keys are capitals or digits.
            char ch = static_cast<char>(p.LastChr & 0xFF);
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            // The few signs between 9 and A pass this test but match nothing. The lower bound also
            // keeps a character of 0 from matching choices whose key is 0.
            if (ch >= '0' && ch <= 'Z') {
                // The search stops at the first match, so of several choices with the same key
                // only the first can be reached by it.
                for (std::int32_t c = 1; c <= n; ++c)
                    if (m.choices[static_cast<std::size_t>(c - 1)].key == ch) {
                        highlight(p, m, c);
                        // Without AUTO_END a choice key only moves the highlight, and Return is
                        // still needed.
                        if (m.autoEnd) done = true;
                        break;
                    }
            }
        }
        if (done && m.value < 0) {
            // A negative value opens that sub-menu; Esc there comes back to this one.
            const std::int32_t sub = runSubMenu(p, -m.value, m.jumped);
            // Must come before the test for 0, or a jump made inside the sub-menu would leave this
            // menu waiting.
            if (m.jumped) break;
            // An answer of 0, from Esc or from a choice worth 0, keeps this menu open.
            // Highlighting the current choice again rewrites its counter and evaluates the on-move
            // operand once more.
            if (sub == 0 && !p.QuitPrg) {
                done = false;
                highlight(p, m, m.current);
                continue;
            }
            // The sub-menu's answer becomes this menu's own. A choice worth -3 opens sub-menu 3,
            // and taking a choice worth 12 there makes this call return 12.
            m.value = sub;
        }
    }
    return escaped ? 0 : m.value;
}

// Runs NMENU, or only stores a menu when the spec line gives it a sub-menu number. While the menu
// runs the counter holds the highlighted number; afterwards a positive result replaces it, so
// choice 3 worth 30 leaves 30.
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
        // Building the same number again replaces the earlier sub-menu, whose window has to be
        // freed first because its handle is lost with the old Menu.
        if (slot && baseScreen()) baseScreen()->free(slot->window);
        slot = buildMenu(p);
        return;
    }
    // Switched off while the menu runs and put back at the end, so a menu opened during an ENTER
    // does not run as part of it.
    const bool wasEntering = st.duringEnter;
    st.duringEnter = false;
    core::TVisualControl& vc = core::programWindows(p);
    // Comes before buildMenu creates the menu window. Nothing here closes that window directly;
    // Redisplay at the end takes the screen back.
    vc.Saves(true);
    std::unique_ptr<Menu> m = buildMenu(p);
    std::int32_t result = 0;
    if (m) {
        baseScreen()->setVisible(m->window, true);
        baseScreen()->raise(m->window);
        const core::TSpecLinePtr cntr = m->cntr;
        // Evaluating the on-move or help operand can run other code while the menu waits, so the
        // spec line is kept and restored before storeInt reads the counter operand from it.
        const core::TSaveSpecLine line = p.SaveSpecLine();
        bool escaped = false;
        result = runMenu(p, *m, escaped);
        // The program position is carried across the restore, since an arrow's label or a trap may
        // have moved it.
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

// MENU, the older menu: choices at the rows (and with several columns the cells) their
// elements name, chosen by keys that wrap round, a choice key or a click.
namespace old {
// Offsets of MENU's operands in its spec line. Locals named at or cntr hide the outer names, which
// is why one use below is written old::cntr.
constexpr std::int32_t pos = 0, len = 10, wdt = 15, ttl = 25, ttlw = 30, box = 35, cpc = 55, fld = 60, cntr = 65,
                       nch = 70, mcw = 75, esc = 80, help = 84;
constexpr std::int32_t kMaxChoices = 200, kTooMany = 426;
// The same trap numbers that kMenuKeyTraps pairs with the left and right arrows.
constexpr std::int32_t kLeftTrap = 18, kRightTrap = 19;

// One array element of the older menu. It is kept even when its cell lies outside the window, so a
// choice's number is always its element's number.
struct OldChoice {
    std::int32_t row = 0, col = 0;   // content cell
    std::uint32_t label = 0;         // with several columns: the one-line window it shows in
    char key = 0;
};

struct OldMenu {
    std::uint32_t window = 0;
    std::vector<OldChoice> choices;
    // perColumn is how many choices the left and right arrows skip, and 1 means a single column.
    // width is the number of text characters at the start of each element.
    std::int32_t current = 0, perColumn = 1, width = 1;
    cells::Color mainBkg = 0, mainText = 0, selBkg = 0, selText = 0;
};

// Two digits of an element; 0 when they are not a number.
std::int32_t twoDigits(const std::string& s, std::size_t at) {
    // Blanks are skipped, so " 7" and "7 " both give 7. A string that ends too soon, two blanks,
    // or anything else that is not a digit gives 0.
    if (at + 2 > s.size()) return 0;
    std::int32_t v = 0;
    bool any = false;
    for (std::size_t i = at; i < at + 2; ++i) {
        const char c = s[i];
        if (c == ' ') continue;
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
        any = true;
    }
    return any ? v : 0;
}

void paint(cells::CellScreen& screen, const OldMenu& m, const OldChoice& c, bool selected) {
    const cells::Color bkg = selected ? m.selBkg : m.mainBkg, text = selected ? m.selText : m.mainText;
    cells::CellWindow* w = screen.find(c.label ? c.label : m.window);
    if (!w) return;
    const std::size_t line = c.label ? 0 : static_cast<std::size_t>(w->tOffset + c.row - 1);
    // Elements can name rows outside the window. Row 0 without a top offset becomes a huge index
    // when converted to unsigned, and this test catches that too.
    if (line >= w->lineBkg.size()) return;
    w->lineBkg[line] = bkg;
    w->lineText[line] = text;
}

// Moves the highlight and stores the choice number in the counter on every move. That stored
// number is the menu's whole result, as choices here have no values of their own.
void highlight(core::TPrgData& p, OldMenu& m, std::int32_t choice, core::TSpecLinePtr cntr) {
    cells::CellScreen* screen = baseScreen();
    if (!screen || choice < 1 || choice > static_cast<std::int32_t>(m.choices.size())) return;
    if (m.current > 0) paint(*screen, m, m.choices[static_cast<std::size_t>(m.current - 1)], false);
    m.current = choice;
    paint(*screen, m, m.choices[static_cast<std::size_t>(choice - 1)], true);
    screen->changed();
    if (cntr.Typ != 0) {
        core::AddressBlock b(2);
        const auto v = static_cast<std::int16_t>(choice);
        std::memcpy(b.data(), &v, 2);
        lang::SaveFldValue(p, cntr.Typ, cntr.Loc, lang::fieldInfo('I', b.addr(), 5, 2));
    }
}

// Creates the hidden window and its choices. It returns nullptr only when the window cannot be
// made; after a warning about the array or the count it returns a menu without choices.
std::unique_ptr<OldMenu> build(core::TPrgData& p, std::int32_t count) {
    auto m = std::make_unique<OldMenu>();
    const core::TSysData& s = sys();
    const cells::CellWindow* active = cellsOf(activeWindow(p));
    // A menu colour of 0 counts as not set and is taken from the active window, or left at 0 when
    // there is none.
    m->mainBkg = s.MenuBkg ? static_cast<cells::Color>(s.MenuBkg) : active ? active->bkg : 0;
    m->mainText = s.MenuText ? static_cast<cells::Color>(s.MenuText) : active ? active->text : 0;
    m->selBkg = static_cast<cells::Color>(s.ChoiceBkg);
    m->selText = static_cast<cells::Color>(s.ChoiceText);
    m->perColumn = std::max(1, p.GetSLInt(cpc));
    m->width = std::max(1, p.GetSLInt(mcw));

    WindowArgs a;
    const auto at = p.GetSLAt(pos);
    a.left = std::max(1, at.X);
    a.top = std::max(1, at.Y);
    a.height = std::max(1, p.GetSLInt(len));
    a.width = std::max(1, p.GetSLInt(wdt));
    a.border = letterOperand(p, box);
    a.titleWhere = letterOperand(p, ttlw);
    // MENU takes no shadow operand; the system's shadow width decides.
    a.shadow = s.ShadowWidth > 0 ? 'R' : 0;
    a.title = p.GetSLTyp(ttl) ? rtrim(p.GetSLString(ttl)) : std::string();
    a.windowColor = m->mainBkg;
    a.windowTextColor = m->mainText;
    a.dontShow = true;
    core::TWindow* tw = CreateWindow(p, a, true);
    if (!tw) return nullptr;
    m->window = static_cast<std::uint32_t>(tw->handle);
    cells::CellScreen& screen = *baseScreen();

    core::TGetFldInfo arr;
    p.GetSLFld(fld, arr);
    if (count <= 0) {
        core::DoWarnErr(kNoChoices);
        return m;
    }
    if (arr.typ == 0 || arr.arrayNum < count) {
        core::DoWarnErr(kArrayShort);
        return m;
    }
    const lang::ValueMode mode = lang::valueMode(p);
    const auto width = static_cast<std::size_t>(m->width);
    for (std::int32_t i = 1; i <= count; ++i) {
        const auto e = lang::GetArrayLoc2(i, arr);
        const std::string elem = e ? lang::GetStrValueNoTrim(*e, mode) : std::string();
        OldChoice c;
        // An element is laid out as width characters of text, two digits of column, two of row and
        // one key character. With width 6, "Save   1 3S" gives the text "Save", column 1, row 3
        // and key S.
        const std::string text = rtrim(elem.substr(0, std::min(width, elem.size())));
        c.col = twoDigits(elem, width);
        c.row = twoDigits(elem, width + 2);
        if (width + 4 < elem.size()) {
            const char k = elem[width + 4];
            // Folded to a capital because run() folds the typed character the same way before
            // comparing.
            c.key = static_cast<char>(k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k);
        }
        const cells::CellWindow* w = screen.find(m->window);
        if (c.row >= 1 && c.row <= w->maxRows) {
            // In a single column the element's column number is ignored and the text starts at
            // column 1.
            if (m->perColumn < 2) {
                screen.writeContent(m->window, c.row, 1, text);
            } else if (c.col >= 1 && c.col <= w->maxCols) {
                // A one-line window of its own, so that only its cells are highlighted.
                cells::WindowSpec label;
                label.parent = m->window;
                // Content cells are turned into screen cells: a window at left 10 with lOffset 1
                // puts column 5 at 15.
                label.left = w->left + w->lOffset + c.col - 1;
                label.top = w->top + w->tOffset + c.row - 1;
                label.height = 1;
                // Cut at the menu's right edge. With 20 columns, a choice of width 10 at column 15
                // gets 6 cells.
                label.width = std::min(m->width, w->maxCols - c.col + 1);
                label.bkg = m->mainBkg;
                label.text = m->mainText;
                c.label = screen.createWindow(label);
                screen.writeContent(c.label, 1, 1, text);
            }
        }
        // Added even when nothing was drawn, which keeps choice numbers equal to element numbers.
        m->choices.push_back(c);
    }
    return m;
}

// The choice a click on a content cell of the menu lands on; 0 when none.
std::int32_t clickedChoice(const OldMenu& m, std::int32_t row, std::int32_t col) {
    for (std::size_t i = 0; i < m.choices.size(); ++i) {
        const OldChoice& c = m.choices[i];
        if (c.row != row) continue;
        // With one column any click on the row counts. With several, the click must fall within
        // the choice's width: at column 10 and width 8 that is columns 10 to 17.
        if (m.perColumn < 2 || (col >= c.col && col < c.col + m.width)) return static_cast<std::int32_t>(i) + 1;
    }
    return 0;
}

// Runs the menu; false when it was left by Esc to the ESC label or by a trap.
bool run(core::TPrgData& p, OldMenu& m, core::TSpecLinePtr cntr, std::int32_t escLabel, std::int32_t helpLabel) {
    InputState& st = inputState(p);
    const auto n = static_cast<std::int32_t>(m.choices.size());
    const MenuWait wait(p, m.window, cntr, n);
    const std::int32_t first = wait.first();
    m.current = 0;
    if (n > 0) highlight(p, m, first, cntr);
    bool chosen = true, done = false;
    namespace vk = core::vk;
    while (!done && !p.QuitPrg) {
        if (p.EscPressed) {
            p.EscPressed = false;
            // Esc leaves the menu only when an ESC label was given; otherwise the press is
            // dropped. The counter is set to 0 before the jump, so the code at the label finds no
            // choice.
            if (escLabel > 0) {
                if (cntr.Typ != 0) {
                    core::AddressBlock b(2);
                    std::memset(b.data(), 0, 2);
                    lang::SaveFldValue(p, cntr.Typ, cntr.Loc, lang::fieldInfo('I', b.addr(), 5, 2));
                }
                p.jumpToLabel(escLabel);
                chosen = false;
                break;
            }
        }
        if (st.menuClick > 0) {
            const std::int32_t c = clickedChoice(m, st.menuClick, st.menuClickCol);
            st.menuClick = 0;
            if (c > 0) {
                highlight(p, m, c, cntr);
                // A click takes the choice at once, with no Return needed.
                done = true;
            }
            continue;
        }
        if (!p.KeyPressed) {
            if (!waitStep(p)) break;
            continue;
        }
        p.KeyPressed = false;
        std::int32_t key = p.LastKey == 999 ? 0 : p.LastKey;
        if (p.TrapWaiting) {
            // Only the left and right arrows' traps run here; a key any other trap took is
            // dropped. (Esc is marked as waiting in a menu even without its trap.)
            const std::int32_t trap = p.TrapWaitingNum;
            // 999 as the last key means a trap took it. Without it the real key is still in
            // LastKey and is handled below as usual.
            const bool took = p.LastKey == 999;
            p.TrapWaiting = false;
            p.TrapWaitingNum = 0;
            if (took && trap == kLeftTrap) key = vk::Left;
            else if (took && trap == kRightTrap) key = vk::Right;
            else if (took) continue;
        }
        // Codes 992, 993, 990 and 991 are treated as the left, right, up and down arrows.
        if (key == 992) key = vk::Left;
        else if (key == 993) key = vk::Right;
        else if (key == 990) key = vk::Up;
        else if (key == 991) key = vk::Down;
        if (key == vk::Escape) {
            // Only sets the flag, so the next pass handles every Esc at the top of the loop.
            p.EscPressed = true;
        } else if (key == vk::End) {
            highlight(p, m, n, cntr);
        } else if (key == vk::Home) {
            highlight(p, m, 1, cntr);
        } else if (key == vk::Up && n > 0) {
            // Wraps round: up from choice 1 goes to n, and down from n goes to 1. The test for n >
            // 0 keeps an empty menu out of this branch.
            highlight(p, m, m.current > 1 ? m.current - 1 : n, cntr);
        } else if (key == vk::Down && n > 0) {
            highlight(p, m, m.current < n ? m.current + 1 : 1, cntr);
        } else if (key == vk::Left || key == vk::Right) {
            if (m.perColumn > 1) {
                // Moves to the same place in the next column. With 5 per column, left from choice
                // 7 goes to 2 and right goes to 12; past either end it beeps and stays.
                const std::int32_t to = m.current + (key == vk::Left ? -m.perColumn : m.perColumn);
                if (to < 1 || to > n) platform::host().beep(platform::MsgIcon::Warning);
                else highlight(p, m, to, cntr);
            } else {
                const std::int32_t trap = key == vk::Left ? kLeftTrap : kRightTrap;
                // In a single column the arrows have no move of their own, so they set off their
                // trap if the program has one. The trap fields were cleared above and must be
                // filled again before SetTrap.
                if (core::ChkTrap(p, trap)) {
                    p.TrapWaiting = true;
                    p.TrapWaitingNum = trap;
                    core::SetTrap(p, true);
                    chosen = false;
                    break;
                }
            }
        } else if (key == vk::F1) {
            if (helpLabel > 0) {
                // The help routine runs as a call inside the menu and may load other spec lines,
                // so this one is saved around it.
                const core::TSaveSpecLine saved = p.SaveSpecLine();
                core::DoInternalCall(p.FixupLabel(helpLabel));
                // Restored only if this program is still the current one after the call.
                if (core::PrgData == &p) p.RestoreSpecLine(saved);
            }
        } else if (key == vk::Return) {
            done = true;
        } else {
            char ch = static_cast<char>(p.LastChr & 0xFF);
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'))
                for (std::int32_t c = 1; c <= n; ++c)
                    if (m.choices[static_cast<std::size_t>(c - 1)].key == ch) {
                        highlight(p, m, c, cntr);
                        // A choice key ends the menu at once, unlike NMENU, where that depends on
                        // AUTO_END.
                        done = true;
                        break;
                    }
        }
    }
    return chosen && !p.QuitPrg;
}

// Runs MENU. The answer of run() is not needed here: the counter already holds the chosen number,
// and a jump or trap has already set the program's position.
void r_old_menu() {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    // Checked before any window is created or input state changed, so a menu with too many choices
    // leaves the screen alone.
    const std::int32_t count = p.GetSLInt(nch);
    if (count > kMaxChoices) {
        core::DoWarnErr(kTooMany);
        return;
    }
    if (!core::programWindows(p).BaseWind) CreateBaseWindow(p);
    InputState& st = inputState(p);
    const bool wasEntering = st.duringEnter;
    st.duringEnter = false;
    core::TVisualControl& vc = core::programWindows(p);
    vc.Saves(true);
    // The name must be qualified: inside its own initialiser, cntr already means the variable
    // being declared.
    const core::TSpecLinePtr cntr = p.GetSLInfo(old::cntr);
    // Taken from the spec line before the menu runs, since code run from the menu may load another
    // one.
    const std::int32_t escLabel = p.GetSLLoc(esc), helpLabel = p.GetSLLoc(help);
    std::unique_ptr<OldMenu> m = build(p, count);
    if (m) {
        baseScreen()->setVisible(m->window, true);
        baseScreen()->raise(m->window);
        const core::TSaveSpecLine line = p.SaveSpecLine();
        run(p, *m, cntr, escLabel, helpLabel);
        // As in r_menu, a position moved by a label or trap must outlast the restore of the spec
        // line.
        const std::int32_t ptr = p.FPrgPtr;
        p.RestoreSpecLine(line);
        p.FPrgPtr = ptr;
    }
    if (p.QuitPrg) return;
    vc.Redisplay(0, true);
    if (core::TWindow* a = activeWindow(p)) DoSetEnabled(p, *a, true);
    st.duringEnter = wasEntering;
}
}  // namespace old

}  // namespace

// Ties the command numbers to their handlers: 27 is the menu with values and sub-menus, 14 the
// older one with stored rows and columns.
void registerMenuCommands(core::Dispatch& tables) {
    tables.registerCommand(27, r_menu);
    tables.registerCommand(14, old::r_old_menu);
}

}  // namespace qv::ui::oldstyle
