#pragma once
// GET_OBJ_PROP and SET_OBJ_PROP: published properties of the current form's components,
// by name, through the screen services.

#include "language/expr/expr_code.h"

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

inline constexpr std::uint32_t kGetObjPropNumber = 206;
inline constexpr std::uint32_t kSetObjPropNumber = 235;

void rf_get_obj_prop(TFuncOps& fo);
void rf_set_obj_prop(TFuncOps& fo);

void registerObjectFunctions(core::Dispatch& tables);

}  // namespace qv::lang
