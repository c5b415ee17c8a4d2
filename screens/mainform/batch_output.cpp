/*
 * Replaces three screen commands with functions that print to standard output. The functions take
 * no arguments: each finds its program through the global PrgData and its operands through that
 * program's current spec line. Values are turned into screen text by shownText, joined where the
 * command takes a list, and written by writeOut.
 */
#include "screens/mainform/batch_output.h"

#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "platform/codepage/codepage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qv::ui {

using core::PrgData;
using core::TPrgData;

namespace {

// Spec-line positions.
constexpr std::int32_t pmsg_list = 10;
constexpr std::int32_t pmsg_nocr = 16;
constexpr std::int32_t say_value = 0;
constexpr std::int32_t msg_text = 0;

// The text is written by length, so an embedded zero byte does not cut it short. Flushing after
// each write keeps the output visible at once, even when it goes to a pipe or file.
void writeOut(const std::string& cp1252) {
    const std::string utf8 = platform::cp1252ToUtf8(cp1252);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

// A value as the screen shows it.
std::string shownText(TPrgData& prg, core::TSpecLinePtr ref) {
    // A zero type after GetFld means there is no field to show, and the result is empty text.
    core::TGetFldInfo info;
    prg.GetFld(ref.Typ, ref.Loc, info);
    if (info.typ == 0) return {};
    // The program's own value mode is copied and only the copy is switched to screen form, so
    // other conversions keep their settings.
    lang::ValueMode mode = lang::valueMode(prg);
    mode.ScrnFlg = true;
    std::string text = lang::GetStrValue(info, mode);
    // A field holding the single character #0 shows nothing.
    if (text.size() == 1 && text[0] == '\0') return {};
    return text;
}

// The items of a list operand: 5-byte references ended by a zero kind byte; any other
// operand stands for itself.
std::vector<core::TSpecLinePtr> listItems(TPrgData& prg, core::TSpecLinePtr list) {
    std::vector<core::TSpecLinePtr> items;
    if (list.Typ == 0) return items;
    if (list.Typ != 'C') {
        items.push_back(list);
        return items;
    }
    core::TGetFldInfo info;
    prg.GetFld('C', list.Loc, info);
    // A list whose memory is not valid for its whole size gives no items, so PMSG then writes just
    // its line end.
    if (!info.loc || info.isize <= 0 || !core::addressSpace().valid(info.loc, static_cast<std::size_t>(info.isize)))
        return items;
    const std::uint8_t* p = core::addressSpace().at(info.loc);
    // An item is read only when all 5 bytes fit. With a size of 12, items at 0 and 5 can be read,
    // and the 2 bytes left at 10 are ignored even without an end marker.
    for (std::int32_t at = 0; at + 5 <= info.isize && p[at] != 0; at += 5) {
        std::int32_t loc = 0;
        // The location starts one byte into the item and may be unaligned, so it is copied rather
        // than read through an integer pointer.
        std::memcpy(&loc, p + at + 1, 4);
        items.push_back({static_cast<char>(p[at]), loc});
    }
    return items;
}

void r_batch_prtmsg() {
    TPrgData* prg = PrgData;
    // A Windows-style program's PMSG shows nothing.
    if (!prg || prg->WinPrg) return;
    std::string line;
    for (const core::TSpecLinePtr& item : listItems(*prg, prg->GetSLInfo(pmsg_list))) line += shownText(*prg, item);
    // With the flag set the line stays open and the next output continues it.
    if (!prg->GetSLFlag(pmsg_nocr)) line += '\n';
    writeOut(line);
}

// The line end is written even when the value is empty, so such a SAY gives a blank line.
void r_batch_say() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    writeOut(shownText(*prg, prg->GetSLInfo(say_value)) + '\n');
}

void r_batch_message() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    writeOut(prg->GetSLString(msg_text) + '\n');
}

}  // namespace

void registerBatchOutputCommands(core::Dispatch& tables) {
    tables.registerCommand(1, r_batch_prtmsg);
    tables.registerCommand(23, r_batch_say);
    tables.registerCommand(106, r_batch_message);
}

}  // namespace qv::ui
