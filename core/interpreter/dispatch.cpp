/*
 * Fills and empties the process's handler tables, refusing a number past a table's end before
 * anything is written; changing decoders also moves the code epoch.
 */
#include "core/interpreter/dispatch.h"

namespace qv::core {

bool Dispatch::registerCommand(std::uint32_t number, CommandHandler handler) {
    if (number >= kProcArraySize) return false;
    ProcArray[number] = handler;
    return true;
}

bool Dispatch::registerFunction(std::uint32_t number, FunctionHandler handler) {
    if (number >= kFuncArraySize) return false;
    FuncArray[number] = handler;
    return true;
}

bool Dispatch::registerDecoder(std::uint32_t number, CommandDecoder decoder) {
    if (number >= kProcArraySize) return false;
    DecodeArray[number] = decoder;
    newDecoderGeneration();
    return true;
}

void Dispatch::clear() {
    ProcArray.fill(nullptr);
    FuncArray.fill(nullptr);
    DecodeArray.fill(nullptr);
    newDecoderGeneration();
}

Dispatch& dispatch() {
    // Built on the first call, so a registration made during static initialisation finds the
    // tables ready.
    static Dispatch tables;
    return tables;
}

}  // namespace qv::core
