#pragma once
// The program instances alive in this process, so that a program ending never hands control
// to a caller that is already gone.

namespace qv::core {

class TPrgData;

void registerLiveProgram(TPrgData* prg);
void unregisterLiveProgram(TPrgData* prg);
bool isLiveProgram(const TPrgData* prg);

}  // namespace qv::core
