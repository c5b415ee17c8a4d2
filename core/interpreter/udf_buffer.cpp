/*
 * Saves and restores the interpreter state around nested calls, as a chain held in each program's
 * CallState. Saving puts a filled buffer at the head; restoring takes the head off, writes its
 * values back into the program and keeps a few emptied buffers for later calls. Restores therefore
 * have to run innermost first.
 */
#include "core/interpreter/udf_buffer.h"

#include "core/interpreter/interpreter_seams.h"

namespace qv::core {

namespace {
constexpr std::size_t kSpareBuffers = 8;
}

CallState& callState(TPrgData& prg) { return prg.state<CallState>(); }

TUDFBuffer& SaveUDFBuffer(TPrgData& prg) {
    CallState& cs = callState(prg);
    std::unique_ptr<TUDFBuffer> buf;
    if (cs.spare.empty()) {
        buf = std::make_unique<TUDFBuffer>();
    } else {
        buf = std::move(cs.spare.back());
        cs.spare.pop_back();
    }
    // A spare buffer returns at the same address: if call 1 ends and call 2 reuses its buffer,
    // only the number tells stillInnermost them apart.
    buf->serial = ++cs.serials;
    buf->PrgHldr = prg.FPrgPtr;
    buf->TempDataUsed = prg.TempDataUsed;
    buf->BtrvStatus = interpreterSeams().fileStatus();
    buf->DfltHndl = prg.FDfltHndl;
    buf->DfltKey = prg.FDfltKey;
    buf->TempFldBuffPtr = prg.SaveTempFields();
    buf->SpecLinePtr = prg.SaveSpecLine();
    buf->TrapWait = prg.TrapWaiting;
    buf->TrapWaitNum = prg.TrapWaitingNum;
    buf->QuitHldr = prg.QuitPrg;
    buf->TLLCallHldr = prg.TLLCall;
    // Cleared only after both were saved above, so the nested run starts without the caller's
    // waiting trap.
    prg.TrapWaiting = false;
    prg.TLLCall = false;
    // The old head must move into the new buffer first; assigning UDFLink earlier would destroy
    // the whole chain.
    buf->LastUDFBuff = std::move(cs.UDFLink);
    cs.UDFLink = std::move(buf);
    return *cs.UDFLink;
}

void RestoreUDFBuffer(TPrgData& prg, bool releaseExpr) {
    CallState& cs = callState(prg);
    prg.UDFReturn = false;
    if (!cs.UDFLink) return;
    std::unique_ptr<TUDFBuffer> buf = std::move(cs.UDFLink);
    cs.UDFLink = std::move(buf->LastUDFBuff);
    prg.FPrgPtr = buf->PrgHldr;
    prg.TempDataUsed = buf->TempDataUsed;
    interpreterSeams().setFileStatus(buf->BtrvStatus);
    prg.FDfltHndl = buf->DfltHndl;
    prg.FDfltKey = buf->DfltKey;
    if (buf->TempFldBuffPtr) prg.RestoreTempFields(std::move(buf->TempFldBuffPtr));
    if (buf->SpecLinePtr) prg.RestoreSpecLine(*buf->SpecLinePtr);
    prg.TrapWaiting = buf->TrapWait;
    prg.TrapWaitingNum = buf->TrapWaitNum;
    // Overwrites a quit raised during the call, so whoever needs it must note it before restoring.
    prg.QuitPrg = buf->QuitHldr;
    prg.TLLCall = buf->TLLCallHldr;
    if (releaseExpr) buf->ExprHldr2 = {};  // the copy belongs to a frame that is being abandoned
    if (cs.spare.size() < kSpareBuffers) {
        buf->TempFldBuffPtr.reset();
        buf->SpecLinePtr.reset();
        // SaveUDFBuffer does not set these two, so a reused buffer would otherwise still point
        // into an earlier caller's expression.
        buf->ExprHldr2 = {};
        buf->udfStepPos = 0;
        cs.spare.push_back(std::move(buf));
    }
}

}  // namespace qv::core
