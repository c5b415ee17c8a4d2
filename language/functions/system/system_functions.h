#pragma once
// What a program can learn of and do to the machine it runs on: the company code and
// product version, the operating system, memory figures, the environment, names of the
// computer and user, tick counts, run-time operations selected by number (SYSOPS), and
// starting a process and waiting for it.

#include <cstdint>

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerSystemFunctions(core::Dispatch& tables);

// The tick count (milliseconds, 32 bits, wrapping) of the last key or mouse-button press;
// the screens set it.
std::uint32_t& LastTickGLO();
// The system's 32-bit millisecond tick counter (time since boot; wraps after 49.7 days).
std::uint32_t systemTickCount();

}  // namespace qv::lang
