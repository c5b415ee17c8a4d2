#include "core/interpreter/exe_run_prg.h"

#include "core/errors/error_report.h"
#include "core/interpreter/decoded_commands.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/interpreter/udf_buffer.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/trace/trace_log.h"
#include "language/vocabulary/vocabulary.h"

#include <array>
#include <cstring>
#include <string>

namespace qv::core {

namespace {

const std::array<std::string_view, kProcArraySize>& keywordTable() {
    static const auto table = [] {
        std::array<std::string_view, kProcArraySize> t{};
        std::array<bool, kProcArraySize> seen{};
        for (const auto& entry : lang::CmdList()) {
            if (entry.Num < kProcArraySize && !seen[entry.Num]) {
                t[entry.Num] = entry.Name;
                seen[entry.Num] = true;
            }
        }
        return t;
    }();
    return table;
}

// Eight bytes without padding: one compare.
bool sameRecord(const TPrgPtr& a, const TPrgPtr& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Fetches the command at FPrgPtr and loads its spec line, decoding it when its entry is stale;
// or, for a command decoded already, only defers the line. The specialised handler to try
// first, or nullptr.
DecodedHandler fetch(TPrgData& prg, DecodedCommand*& entry) {
    if (!decodedCommandsOn()) {
        prg.GetCmd();
        return nullptr;
    }
    const std::int32_t position = prg.FPrgPtr;
    prg.GetPrgInfo(prg.PrgInfo);
    DecodedCommand& d = decodedCommandAt(prg, position);
    const std::uint16_t cmd = prg.PrgInfo.CmdNum;
    const CommandDecoder decoder = dispatch().decoder(cmd);
    if (d.codeGen == prg.CodeGeneration() && d.decoder == decoder && sameRecord(d.rec, prg.PrgInfo)) {
        if (!d.run) {
            prg.GetSL(prg.PrgInfo.SLPtr, prg.PrgInfo.SLSize);
            return nullptr;
        }
        prg.DeferSL(d.rec.SLPtr, d.rec.SLSize + (prg.FPci.DebugFlg ? static_cast<std::int32_t>(runfile::DebugBytes) : 0),
                    d.setsLine, d.lineNum, d.prgNum);
        entry = &d;
        return d.run;
    }
    prg.GetSL(prg.PrgInfo.SLPtr, prg.PrgInfo.SLSize);
    d = DecodedCommand{};
    d.codeGen = prg.CodeGeneration();
    d.rec = prg.PrgInfo;
    d.decoder = decoder;
    // GetSL read line numbers from the debug bytes only when they are there.
    d.setsLine = prg.FPci.DebugFlg && prg.FSLSizeHldr >= 4;
    d.lineNum = prg.PrgLineNum;
    d.prgNum = prg.PrgNum;
    if (decoder && dispatch().command(cmd)) {
        try {
            d.run = decoder(prg, d);
        } catch (const RunError&) {
            d.run = nullptr;   // the generic handler reports it
        }
    }
    // Already on its first run, its line loaded.
    if (d.run) entry = &d;
    return d.run;
}

// Fetches and runs one command. Returns its number. A fatal error raised inside is reported
// here, at the program boundary, and stops the program through its flags.
std::uint16_t runOneCommand(TPrgData& prg, TraceLog& trace) {
    std::uint16_t cmd = 0;
    try {
        DecodedCommand* entry = nullptr;
        const DecodedHandler special = fetch(prg, entry);
        cmd = prg.PrgInfo.CmdNum;
        if (trace.on()) trace.writeCommand(commandKeyword(cmd), prg.PrgLineNum, prg.GetPrgName());
        if (special && special(prg, *entry)) return cmd;
        // A number from a damaged run file must not index past the table or reach an
        // empty slot.
        const CommandHandler handler = dispatch().command(cmd);
        if (!handler) {
            // A command of the language whose subsystem this run time does not have yet says
            // which it is; any other number comes from a damaged run file.
            if (const std::string_view keyword = commandKeyword(cmd); !keyword.empty())
                throw RunError::direct("The command " + std::string(keyword) + " (number " + std::to_string(cmd) +
                                       ") is not available in this run time yet");
            throw RunError::direct("Invalid command number " + std::to_string(cmd) + " at code position " +
                                   std::to_string(prg.FPrgPtr - 1));
        }
        handler();
    } catch (const RunError& error) {
        reportRunError(error);
        // The error routines stop the program they know as current; make sure this one stops.
        if (PrgData == &prg) prg.QuitPrg = true;
    }
    return cmd;
}

}  // namespace

std::string_view commandKeyword(std::uint16_t number) {
    return number < kProcArraySize ? keywordTable()[number] : std::string_view{};
}

void ExeRunPrg() {
    if (!PrgData) return;
    PrgData->EscPressed = false;
    TraceLog& trace = traceLog();
    while (TPrgData* prg = PrgData) {
        prg->TempDataUsedHldr = prg->TempDataUsed;
        const std::uint16_t cmd = runOneCommand(*prg, trace);
        prg = PrgData;  // handlers may replace the current program
        if (!prg || prg->UDFReturn) return;
        prg->PrgPtrHldr = 0;
        prg->TempDataUsed = prg->TempDataUsedHldr;
        if (prg->EscPressed || prg->QuitPrg || cmd == QuitCmdNum) {
            if (cmd == QuitCmdNum) prg->QuitPrg = true;  // so that every nesting level stops
            DoQuit(*prg);
            return;
        }
        if (prg->TrapWaiting) interpreterSeams().runWaitingTrap(*prg);
        if (prg->ChainWaiting) return;
        if (prg->DoPM) interpreterSeams().processMessages();
    }
}

void DoQuit(TPrgData& prg) {
    const bool quitting = prg.QuitPrg;
    CallState& cs = callState(prg);
    while (cs.UDFLink) RestoreUDFBuffer(prg, true);
    // Restoring puts back each caller's quit flag; the program is still quitting.
    prg.QuitPrg = prg.QuitPrg || quitting;
}

void DoInternalCall(std::int32_t lineNum) {
    TPrgData* prg = PrgData;
    if (!prg) return;
    if (!interpreterSeams().pushStack(*prg, MinusOne)) return;
    if (!interpreterSeams().pushStack(*prg, prg->TempDataUsedHldr)) return;
    TUDFBuffer* mine = &SaveUDFBuffer(*prg);
    prg->FPrgPtr = lineNum;
    ExeRunPrg();
    // A quit inside the routine has unwound the chain already; restore only our own state.
    if (PrgData == prg && callState(*prg).UDFLink.get() == mine) RestoreUDFBuffer(*prg, false);
}

}  // namespace qv::core
