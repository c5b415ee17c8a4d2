/*
 * Reads and writes a property of a screen object, both picked by name operands. Each handler folds
 * the two names with upperTrimmed, asks the screen services, and leaves its answer in the field
 * given by fo.RecvFld. Registration ties the handlers to their function numbers in the dispatch
 * tables.
 */
#include "language/functions/objects/object_functions.h"

#include "core/interpreter/dispatch.h"
#include "core/services/screen_services.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"

#include <cctype>

namespace qv::lang {

namespace {

// Strips blanks and NULs from the end only, so "Edit1  " becomes "EDIT1" while leading blanks
// stay.
std::string upperTrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void rf_get_obj_prop(TFuncOps& fo) {
    const std::string object = upperTrimmed(opString(fo, 1));
    const std::string property = upperTrimmed(opString(fo, 2));
    core::TProperty value;
    const core::PropOutcome r = core::screenServices().GetObjectPropValue(object, property, value);
    if (r == core::PropOutcome::Found && value.Typ == 'S') return SaveAlpha(value.Str, value.Str.size(), fo.RecvFld);
    if (r == core::PropOutcome::Found && value.Typ == 'I') return SaveRec(value.Val, fo.RecvFld);
    if (r == core::PropOutcome::Found && value.Typ == 'B') return SaveLogical(value.Val != 0, fo.RecvFld);
    static constexpr std::string_view kNoValue = "No Value Returned";
    SaveAlpha(kNoValue, kNoValue.size(), fo.RecvFld);
}

void rf_set_obj_prop(TFuncOps& fo) {
    const std::string object = upperTrimmed(opString(fo, 1));
    const std::string property = upperTrimmed(opString(fo, 2));
    // The value goes in by the property's kind, read through the frame's operand readers.
    core::PropKind kind = core::PropKind::Other;
    // The kind has to be known before the write, because it decides whether operand 3 is read as a
    // number or as text. If this lookup fails nothing is written, and its outcome is the number
    // the program receives.
    core::PropOutcome r = core::screenServices().GetObjectPropInfo(object, property, kind);
    if (r == core::PropOutcome::Found) {
        if (kind == core::PropKind::Integer || kind == core::PropKind::Boolean)
            r = core::screenServices().SetObjectProp(object, property, opInt(fo, 3));
        else if (kind == core::PropKind::Text) {
            std::string text = opString(fo, 3);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
            r = core::screenServices().SetObjectProp_3(object, property, text);
        }
    }
    SaveRec(static_cast<std::int32_t>(r), fo.RecvFld);
}

void registerObjectFunctions(core::Dispatch& tables) {
    tables.registerFunction(kGetObjPropNumber, rf_get_obj_prop);
    tables.registerFunction(kSetObjPropNumber, rf_set_obj_prop);
}

}  // namespace qv::lang
