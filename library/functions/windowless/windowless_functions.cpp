/*
 * Three functions registered by number, each reading its operands from the call frame and storing
 * one result in the receiving field. ENCRYPT answers false for an empty operand or an unresolved
 * path, and WIDGET gives n + 1 cut to 16 bits, so 65535 gives 0.
 */
#include "library/functions/windowless/windowless_functions.h"

#include "core/cipher/encrypt_file.h"
#include "core/interpreter/dispatch.h"
#include "core/shared/string_helpers.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/host.h"

#include <string>

namespace qv::lang {
namespace {

// 251 ENCRYPT(file, phrase)
void rf_encrypt(TFuncOps& fo) {
    const std::string file = opText(fo, 1), phrase = opText(fo, 2);
    if (file.empty() || phrase.empty()) return SaveLogical(false, fo.RecvFld);
    const auto path = data::dataPathResolver().resolve(file);
    // The && keeps DoEncryptFile from running on a path that could not be resolved.
    SaveLogical(path && core::DoEncryptFile(platform::host(), *path, phrase), fo.RecvFld);
}

// 265 REPLACE(text, search, replacement, case sensitive)
void rf_replace(TFuncOps& fo) {
    // The texts are read untrimmed, since trailing blanks count in a search or replacement:
    // replacing "a " must not become replacing "a".
    const std::string text = opTextNoTrim(fo, 1);
    const std::string result = core::replace(text, opTextNoTrim(fo, 2), opTextNoTrim(fo, 3), opBool(fo, 4));
    SaveAlpha(result, result.size(), fo.RecvFld);
}

// 269 WIDGET(n)
void rf_widget(TFuncOps& fo) { SaveInt(static_cast<std::uint16_t>(opInt(fo, 1) + 1), fo.RecvFld); }

}  // namespace

void registerWindowlessFunctions(core::Dispatch& tables) {
    tables.registerFunction(251, rf_encrypt);
    tables.registerFunction(265, rf_replace);
    tables.registerFunction(269, rf_widget);
}

}  // namespace qv::lang
