#pragma once
// The form and object functions: published properties and string lists of the current form's
// components by name, the form's validity checks and its name, all through the screen
// services.

#include "language/expr/expr_code.h"

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

inline constexpr std::uint32_t kGetObjPropNumber = 206;
inline constexpr std::uint32_t kSetObjPropNumber = 235;
inline constexpr std::uint32_t kGetFormNameNumber = 209;
inline constexpr std::uint32_t kStringsNumber = 212;
inline constexpr std::uint32_t kGetWebSourceNumber = 296;
inline constexpr std::uint32_t kValidCheckNumber = 233;
inline constexpr std::uint32_t kGridValidCheckNumber = 234;

void rf_get_obj_prop(TFuncOps& fo);
void rf_set_obj_prop(TFuncOps& fo);
void rf_get_form_name(TFuncOps& fo);
void rf_strings(TFuncOps& fo);
void rf_get_websource(TFuncOps& fo);
void rf_valid_check(TFuncOps& fo);
void rf_grid_valid_check(TFuncOps& fo);

void registerObjectFunctions(core::Dispatch& tables);

}  // namespace qv::lang
