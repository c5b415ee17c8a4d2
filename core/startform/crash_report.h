#pragma once
// Crash reports: a fatal signal writes a report beside the data directory's trace
// ("QV7CRASH_<pid>.TXT" in the data directory) with the running program's header fields and
// a backtrace, then the process ends with the signal as it would have.

#include <filesystem>
#include <string>

namespace qv::core {

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
void installCrashReporter();
// The report's file for this process.
std::filesystem::path crashReportFile();
// The header lines a report starts with, for the current program (empty fields without one).
std::string crashReportHeader();

}  // namespace qv::core
