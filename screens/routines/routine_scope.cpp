/*
 * Counts the nested routines through the lifetime of scope objects and, as each ends, reports the
 * depth already lowered, so 0 means the outermost has returned.
 */
#include "screens/routines/routine_scope.h"

namespace qv::ui {

namespace {
int routineDepth = 0;
void (*routineEnded)(int) = nullptr;
}  // namespace

RoutineScope::RoutineScope() { ++routineDepth; }

RoutineScope::~RoutineScope() {
    --routineDepth;
    if (routineEnded) routineEnded(routineDepth);
}

int RoutineScope::depth() { return routineDepth; }

void setRoutineEnded(void (*ended)(int depth)) { routineEnded = ended; }

}  // namespace qv::ui
