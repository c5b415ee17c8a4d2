#pragma once
// Routines of Windows-style programs running now, nested. A routine posted by POSTMSG waits
// until the routine that posted it has returned, even when the interpreter lets window
// messages through meanwhile.

namespace qv::ui {

class RoutineScope {
public:
    RoutineScope();
    ~RoutineScope();
    RoutineScope(const RoutineScope&) = delete;
    RoutineScope& operator=(const RoutineScope&) = delete;
    static int depth();
};

// Called as each routine ends, with the depth left: the forms post what waited for it.
void setRoutineEnded(void (*ended)(int depth));

}  // namespace qv::ui
