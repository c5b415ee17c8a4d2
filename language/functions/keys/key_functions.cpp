// Keys sent to other applications and the window they go to, through the X display.

#include "language/functions/keys/key_functions.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/keys/key_sequence.h"
#include "platform/keys/x11_keys.h"

#include <string>

namespace qv::lang {
namespace {

std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// 289 SENDKEYS: false, with the reason, when the sequence cannot be read or sent.
void rf_SendKeys(TFuncOps& fo) {
    clearNumFld();
    const std::string sequence = trimmedRight(opText(fo, 1));
    auto strokes = platform::parseKeySequence(sequence);
    auto sent = strokes ? platform::sendKeyStrokes(*strokes, opBool(fo, 2)) : platform::Result<void>(platform::fail(strokes.error()));
    if (!sent) core::DoWarnErrDirect("SENDKEYS: " + sent.error());
    SaveLogical(sent.ok(), fo.RecvFld);
}

// 290 APPACTIVATE
void rf_appactivate(TFuncOps& fo) {
    clearNumFld();
    auto done = platform::activateWindowByTitle(trimmedRight(opText(fo, 1)));
    if (!done) core::DoWarnErrDirect("APPACTIVATE: " + done.error());
    SaveLogical(done.ok(), fo.RecvFld);
}

}  // namespace

void registerKeyFunctions(core::Dispatch& tables) {
    tables.registerFunction(289, rf_SendKeys);
    tables.registerFunction(290, rf_appactivate);
}

}  // namespace qv::lang

extern "C" void qv7_keys_functions(qv::core::Dispatch& tables) { qv::lang::registerKeyFunctions(tables); }
