// The generated arrays behind vocabulary.h (written by the table generator).
#pragma once

#include "language/vocabulary/vocabulary.h"

namespace qv::lang::vocab_data {

extern const TCmdStruct kCommands[NumCommands];
extern const std::string_view kOptionWords[NumOptions + 1];     // [0] unused
extern const std::string_view kFunctionNames[NumFunctions + 1]; // [0] unused
extern const std::string_view kFunctionHandlers[NumFunctions + 1];
extern const std::string_view kTrapNames[NumTraps + 1];         // [0] unused
extern const TSpecialOp kIfOptions[NumSpecOpts];
extern const TSpecialOp kTrapOptions[NumSpecOpts];

}  // namespace qv::lang::vocab_data
