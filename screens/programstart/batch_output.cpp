#include "screens/programstart/batch_output.h"

#include "core/interpreter/dispatch.h"
#include "library/output/print_engine.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/traps/operand_lists.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "platform/codepage/codepage.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace qv::ui {

using core::PrgData;
using core::TPrgData;

namespace {

// Spec-line positions.
constexpr std::int32_t say_value = 0;
constexpr std::int32_t msg_text = 0, msg_nowait = 5;
constexpr std::int32_t pmsg_list = 10, pmsg_nocr = 16, pmsg_ptw = 22;

// What the screens installed before the batch side was put in front of them.
core::ScreenTextOutput screenSide;
core::CommandHandler screenSay = nullptr;
core::CommandHandler screenMessage = nullptr;
core::CommandHandler screenPmsg = nullptr;

void writeOut(std::string_view cp1252) {
    const std::string utf8 = platform::cp1252ToUtf8(std::string(cp1252));
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

// PMSG and "?" reach the screen through the print engine: the screen keeps its text and
// standard output gets the same text, positions aside.
void echoText(TPrgData& prg, std::string_view text) {
    if (screenSide.text) screenSide.text(prg, text);
    writeOut(text);
}

void echoLineEnd(TPrgData& prg) {
    if (screenSide.lineEnd) screenSide.lineEnd(prg);
    writeOut("\n");
}

// A value as the screen shows it.
std::string shownText(TPrgData& prg, core::TSpecLinePtr ref) {
    core::TGetFldInfo info;
    prg.GetFld(ref.Typ, ref.Loc, info);
    if (info.typ == 0) return {};
    lang::ValueMode mode = lang::valueMode(prg);
    mode.ScrnFlg = true;
    std::string text = lang::GetStrValue(info, mode);
    // A field holding the single character #0 shows nothing.
    if (text.size() == 1 && text[0] == '\0') return {};
    return text;
}

void r_batch_say() {
    if (screenSay) screenSay();
    TPrgData* prg = PrgData;
    if (!prg) return;
    writeOut(shownText(*prg, prg->GetSLInfo(say_value)) + '\n');
}

// A Windows-style program has no character-cell window for "?" and PMSG to write to: without
// screens its values still reach standard output.
void r_batch_pmsg() {
    TPrgData* prg = PrgData;
    if (!prg || !prg->WinPrg) {
        if (screenPmsg) screenPmsg();
        return;
    }
    const char letter = static_cast<char>(std::toupper(prg->GetSLTyp(pmsg_ptw)));
    const char where = letter == 'P' || letter == 'S' ? letter : prg->FPrtWhere;
    if (where != 'S') return;
    core::TGetFldInfo items;
    const core::TSpecLinePtr list = prg->GetSLInfo(pmsg_list);
    if (list.Typ != 0) prg->GetFld(list.Typ, list.Loc, items);
    std::string line;
    if (items.typ != 0)
        for (const core::TSpecLinePtr& ref : core::operandRefList(items)) line += shownText(*prg, ref);
    if (!prg->GetSLFlag(pmsg_nocr)) line += '\n';
    writeOut(line);
}

// A message goes to standard output; one that does not wait stays on the screen too.
void r_batch_message() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    if (screenMessage && prg->GetSLFlag(msg_nowait)) screenMessage();
    writeOut(prg->GetSLString(msg_text) + '\n');
}

}  // namespace

void registerBatchOutputCommands(core::Dispatch& tables) {
    core::ScreenTextOutput& out = core::screenTextOutput();
    if (out.text != echoText) {
        screenSide = out;
        out.text = echoText;
        out.lineEnd = echoLineEnd;
    }
    if (tables.command(23) != r_batch_say) {
        screenSay = tables.command(23);
        tables.registerCommand(23, r_batch_say);
    }
    if (tables.command(106) != r_batch_message) {
        screenMessage = tables.command(106);
        tables.registerCommand(106, r_batch_message);
    }
    if (tables.command(1) != r_batch_pmsg) {
        screenPmsg = tables.command(1);
        tables.registerCommand(1, r_batch_pmsg);
    }
}

}  // namespace qv::ui
