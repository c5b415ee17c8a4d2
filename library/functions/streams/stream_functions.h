#pragma once
// DFM_TO_TXT and TXT_TO_DFM: a form file's binary component stream to its text form and back.

#include "language/expr/expr_code.h"

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

inline constexpr std::uint32_t kDfmToTxtNumber = 248;
inline constexpr std::uint32_t kTxtToDfmNumber = 249;

void rf_dfm_to_txt(TFuncOps& fo);
void rf_txt_to_dfm(TFuncOps& fo);

void registerStreamFunctions(core::Dispatch& tables);

}  // namespace qv::lang
