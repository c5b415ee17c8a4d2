/*
 * Keeps one process-wide set of program addresses that registering fills and unregistering
 * empties, and finds a null pointer never alive.
 */
#include "core/program/live_programs.h"

#include <unordered_set>

namespace qv::core {

namespace {
std::unordered_set<const TPrgData*>& live() {
    static std::unordered_set<const TPrgData*> set;
    return set;
}
}  // namespace

void registerLiveProgram(TPrgData* prg) { live().insert(prg); }
void unregisterLiveProgram(TPrgData* prg) { live().erase(prg); }
bool isLiveProgram(const TPrgData* prg) { return prg && live().count(prg) != 0; }

}  // namespace qv::core
