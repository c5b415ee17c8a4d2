/*
 * Wraps message text into lines and shows it in a boxed character window at the foot of the
 * screen. DisplayErrMsg has SetupMemo break the text, sizes the window from the line count, writes
 * the lines into the shared base screen and then waits, sleeps or returns. A message that goes
 * away again is bracketed by Saves before the window exists and Redisplay after the wait, so the
 * two must stay paired.
 */
#include "screens/oldstyle/screen_messages.h"

#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/settings/sys_data.h"
#include "core/traps/trap_operations.h"
#include "platform/host.h"
#include "screens/oldstyle/old_screen.h"

#include <algorithm>
#include <chrono>

namespace qv::ui::oldstyle {

std::vector<std::string> SetupMemo(std::string_view text, std::int32_t width) {
    const auto w = static_cast<std::size_t>(std::max(1, width));
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(i, end - i);
        std::string line;
        std::size_t p = 0;
        bool wrapped = false;
        while (p < para.size()) {
            // Blanks at a break are dropped only after a wrap, so a continuation line starts with
            // a word.
            if (wrapped && line.empty()) {
                while (p < para.size() && para[p] == ' ') ++p;
                if (p >= para.size()) break;
            }
            std::size_t q = para.find(' ', p);
            if (q == std::string_view::npos) q = para.size();
            const std::string_view word = para.substr(p, q - p);
            const std::size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
            if (need <= w) {
                if (!line.empty()) line += ' ';
                line += word;
                p = q + 1;
            } else if (line.empty()) {
                // A word wider than the line is cut. With width 5, "abcdefgh ij" gives "abcde",
                // "fgh" and "ij".
                lines.emplace_back(word.substr(0, w));
                p += w;
                wrapped = true;
            } else {
                lines.push_back(line);
                line.clear();
                wrapped = true;
            }
        }
        // An empty paragraph keeps its blank line, but blanks left over after a wrap add none:
        // "abcde" plus two spaces at width 5 stays one line.
        if (!line.empty() || !wrapped) lines.push_back(line);
        if (end >= text.size()) break;
        // CR LF counts as one break; a lone CR or LF is a break too.
        i = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

void DisplayErrMsg(core::TPrgData& prg, std::string_view text, bool wait, std::int32_t howLong) {
    if (prg.WinPrg) return;
    CreateBaseForm();
    const core::TSysData& s = sys();
    const std::vector<std::string> lines = SetupMemo(text, 58);
    const auto count = static_cast<std::int32_t>(lines.size());
    // On 80 columns several lines get width 60: the 58 wrapped characters plus two sides.
    const std::int32_t width = count == 1 ? static_cast<std::int32_t>(lines[0].size()) + 2 : s.VideoCols - 20;
    // The window never outgrows the screen (a long text keeps its last rows).
    const std::int32_t height = std::min(count + 2, std::max(3, s.VideoRows - 1));
    core::TVisualControl& vc = core::programWindows(prg);
    const bool goesAgain = wait || howLong > 0;
    if (goesAgain) vc.Saves(true);
    WindowArgs a;
    a.left = std::max(1, (s.VideoCols - width) / 2);
    a.top = std::max(1, s.VideoRows - height);
    a.height = height;
    a.width = std::max(3, width);
    a.border = 'S';
    a.shadow = 'R';
    core::TWindow* w = CreateWindow(prg, a, true);
    if (w) {
        cells::CellScreen& screen = *baseScreen();
        // On 25 rows the height stops at 24, leaving 22 text rows, so of 30 lines the first 8 are
        // skipped.
        const auto first = static_cast<std::size_t>(std::max(0, count - (height - 2)));
        for (std::size_t i = first; i < lines.size(); ++i)
            screen.writeContent(static_cast<std::uint32_t>(w->handle), static_cast<std::int32_t>(i - first) + 1, 1,
                                lines[i]);
    }
    if (!goesAgain) return;
    // A key wait takes precedence; howLong is not looked at then.
    if (wait) core::JustWait(prg);
    // Through the host, whose window thread paints while it sleeps: a blocked thread would take
    // the window away before anybody saw it.
    else platform::host().sleepFor(std::chrono::milliseconds(howLong));
    vc.Redisplay(0, true);
}

}  // namespace qv::ui::oldstyle
