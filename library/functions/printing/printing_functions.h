#pragma once
// Printing functions: GET_PAGECOUNT (311), PRINT_TEXT (313). PRINT_ARCHIVE (312) is the
// report bridge's (library/reports).

#include "language/expr/expr_code.h"

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void rf_get_pagecount(TFuncOps& fo);
void rf_print_text(TFuncOps& fo);

void registerPrintingFunctions(core::Dispatch& tables);

}  // namespace qv::lang
