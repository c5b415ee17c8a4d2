#include "core/interpreter/exe_run_prg.h"

#include "core/errors/error_report.h"
#include "core/interpreter/decoded_commands.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/interpreter/udf_buffer.h"
#include "core/program/attention.h"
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

// The fetch of a command without an entry ready to run: the generic path, or the entry made
// or checked against the command record.
[[gnu::noinline]] DecodedCommand* fetchSlow(TPrgData& prg) {
    if (!decodedCommandsOn()) {
        prg.GetCmd();
        return nullptr;
    }
    const std::int32_t position = prg.FPrgPtr;
    prg.GetPrgInfo(prg.PrgInfo);
    DecodedCommand& d = decodedCommandAt(prg, position);
    const std::uint16_t cmd = prg.PrgInfo.CmdNum;
    const CommandDecoder decoder = dispatch().decoder(cmd);
    // Before anything below can move it: a later move sends the next fetch here again.
    const std::uint64_t epoch = codeEpoch;
    if (d.codeGen == prg.CodeGeneration() && d.decoder == decoder && sameRecord(d.rec, prg.PrgInfo)) {
        if (!d.run) {
            prg.GetSL(prg.PrgInfo.SLPtr, prg.PrgInfo.SLSize);
            return nullptr;
        }
        d.stamp = epoch;
        prg.DeferSL(d.rec.SLPtr, d.lineSize, d.setsLine, d.lineNum, d.prgNum);
        return &d;
    }
    prg.GetSL(prg.PrgInfo.SLPtr, prg.PrgInfo.SLSize);
    d = DecodedCommand{};
    d.codeGen = prg.CodeGeneration();
    d.rec = prg.PrgInfo;
    d.decoder = decoder;
    d.lineSize = d.rec.SLSize + (prg.FPci.DebugFlg ? static_cast<std::int32_t>(runfile::DebugBytes) : 0);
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
    if (!d.run) return nullptr;
    d.stamp = epoch;
    return &d;
}

// Fetches the command at FPrgPtr. A command decoded already, in the same code and by the same
// decoder, has its record and line taken from its entry (the line deferred); any other loads
// its spec line, decoding it when it has a decoder. The entry whose specialised handler to
// try first, or nullptr.
inline DecodedCommand* fetch(TPrgData& prg) {
    const std::int32_t position = prg.FPrgPtr;
    DecodedCommand* d = decodedCommandMade(prg, position);
    // The stamp is set only with a handler, and stands for its code and decoder generations
    // and the switch (which moves the code epoch).
    if (d && d->stamp == codeEpoch && position < prg.FPci.CodeSize && position < prg.MaxRTCodeSize) [[likely]] {
        prg.PrgInfo = d->rec;
        prg.FPrgPtr = position + 1;
        prg.DeferSL(d->rec.SLPtr, d->lineSize, d->setsLine, d->lineNum, d->prgNum);
        return d;
    }
    return fetchSlow(prg);
}

[[gnu::noinline]] void runGeneric(TPrgData& prg, std::uint16_t cmd) {
    // A number from a damaged run file must not index past the table or reach an empty slot.
    const CommandHandler handler = dispatch().command(cmd);
    if (!handler) raiseNoCommandHandler(prg, cmd);
    // The loop stops after it.
    if (cmd == QuitCmdNum) raiseAttention();
    handler();
}

[[gnu::noinline]] void reportAndStop(TPrgData& prg, const RunError& error) {
    reportRunError(error);
    // The error routines stop the program they know as current; make sure this one stops.
    if (PrgData == &prg) prg.QuitPrg = true;
    raiseAttention();
}

// Fetches and runs one command. Returns its number. A fatal error raised inside is reported
// here, at the program boundary, and stops the program through its flags.
inline std::uint16_t runOneCommand(TPrgData& prg, TraceLog& trace) {
    std::uint16_t cmd = 0;
    try {
        DecodedCommand* const entry = fetch(prg);
        cmd = prg.PrgInfo.CmdNum;
        // Tracing raises the attention word for as long as it is on.
        if (attentionWaiting() && trace.on()) trace.writeCommand(commandKeyword(cmd), prg.PrgLineNum, prg.GetPrgName());
        if (entry && entry->run(prg, *entry)) return cmd;
        runGeneric(prg, cmd);
    } catch (const RunError& error) {
        reportAndStop(prg, error);
    }
    return cmd;
}

// What the loop does after a command while the attention word is raised: the same checks in
// the same order as ever. The program to go on with (handlers may replace the current one),
// or nullptr when the loop ends; the word is lowered if nothing it stands for is left.
[[gnu::noinline]] TPrgData* attend(std::uint16_t cmd, const TraceLog& trace) {
    TPrgData* const prg = PrgData;
    if (!prg || prg->UDFReturn) return nullptr;
    prg->PrgPtrHldr = 0;
    prg->TempDataUsed = prg->TempDataUsedHldr;
    if (prg->EscPressed || prg->QuitPrg || cmd == QuitCmdNum) {
        if (cmd == QuitCmdNum) prg->QuitPrg = true;  // so that every nesting level stops
        DoQuit(*prg);
        return nullptr;
    }
    if (prg->TrapWaiting) interpreterSeams().runWaitingTrap(*prg);
    if (prg->ChainWaiting) return nullptr;
    // Lowered before the pump: whatever the pump sets raises it again.
    if (PrgData == prg && !prg->UDFReturn && !prg->EscPressed && !prg->QuitPrg && !prg->TrapWaiting &&
        !prg->ChainWaiting && !trace.on())
        lowerAttention();
    if (prg->DoPM) interpreterSeams().processMessages();
    return prg;
}

// Lets messages through after a command: after every one while any can be waiting; while
// none can (a batch run without windows), the question is asked again after so many more.
constexpr std::uint32_t kQuietCommands = 64;
inline void pumpAfterCommand() {
    if (detail::quietCommands) [[likely]] {
        --detail::quietCommands;
        return;
    }
    InterpreterSeams& seams = interpreterSeams();
    if (!seams.messagesPossible()) {
        detail::quietCommands = kQuietCommands;
        return;
    }
    seams.processMessages();
}

// A loop that ends hands the word back raised: its caller's program may have flags set
// meanwhile.
struct RaiseOnExit {
    ~RaiseOnExit() { raiseAttention(); }
};

}  // namespace

void raiseNoCommandHandler(const TPrgData& prg, std::uint16_t cmd) {
    if (const std::string_view keyword = commandKeyword(cmd); !keyword.empty())
        throw RunError::direct("The command " + std::string(keyword) + " (number " + std::to_string(cmd) +
                               ") is not available in this run time yet");
    throw RunError::direct("Invalid command number " + std::to_string(cmd) + " at code position " +
                           std::to_string(prg.FPrgPtr - 1));
}

std::string_view commandKeyword(std::uint16_t number) {
    return number < kProcArraySize ? keywordTable()[number] : std::string_view{};
}

void ExeRunPrg() {
    if (!PrgData) return;
    PrgData->EscPressed = false;
    TraceLog& trace = traceLog();
    const RaiseOnExit raise;
    raiseAttention();
    detail::quietCommands = 0;
    TPrgData* prg = PrgData;
    for (;;) {
        prg->TempDataUsedHldr = prg->TempDataUsed;
        const std::uint16_t cmd = runOneCommand(*prg, trace);
        if (!attentionWaiting() && PrgData == prg) [[likely]] {
            // Nothing to stop for: only the pump.
            prg->PrgPtrHldr = 0;
            prg->TempDataUsed = prg->TempDataUsedHldr;
            if (prg->DoPM) pumpAfterCommand();
            continue;
        }
        prg = attend(cmd, trace);
        if (!prg) return;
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
    const std::uint64_t serial = mine->serial;
    prg->FPrgPtr = lineNum;
    ExeRunPrg();
    // A quit inside the routine has unwound the chain already; restore only our own state.
    if (PrgData == prg && stillInnermost(*prg, mine, serial)) RestoreUDFBuffer(*prg, false);
}

}  // namespace qv::core
