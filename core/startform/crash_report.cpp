#include "core/startform/crash_report.h"

#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::core {

namespace {

// Set once the process has begun to exit: the settings and programs may be gone by then, so a
// report made after it (a sanitizer's leak check ends in an abort) names neither.
std::atomic<bool> exiting{false};

void writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void onFatalSignal(int sig) {
    // Best effort: the process is going down, and a report is worth more than purity here.
    const bool late = exiting.load();
    // Late, the working directory (the data directory since start-up) holds the report.
    const std::string file = late ? "QV7CRASH_" + std::to_string(::getpid()) + ".TXT" : crashReportFile().string();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string head = "Signal: " + std::to_string(sig) + " (" + strsignal(sig) + ")\n" +
                                 (late ? std::string() : crashReportHeader()) + "\nBacktrace:\n";
        writeAll(fd, head.data(), head.size());
        void* frames[64];
        const int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

std::filesystem::path crashReportFile() {
    const std::string dir = runTimeSettings().DfltPath;
    return std::filesystem::path(dir.empty() ? "." : dir) / ("QV7CRASH_" + std::to_string(::getpid()) + ".TXT");
}

std::string crashReportHeader() {
    std::string name, line, stamp, lastObject;
    if (TPrgData* prg = PrgData) {
        name = prg->CurrentPrgName;
        line = std::to_string(prg->PrgLineNum);
        struct stat st {};
        if (!name.empty() && ::stat(name.c_str(), &st) == 0) {
            char buf[32];
            std::tm tm{};
            ::localtime_r(&st.st_mtime, &tm);
            std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
            stamp = buf;
        }
    }
    const struct mallinfo2 mi = ::mallinfo2();
    return "Program name: " + name + "\nCurrent program line: " + line + "\nProgram date stamp: " + stamp +
           "\nLast object: " + lastObject + "\nLast object clicked: " + lastObject +
           "\nAllocMemCount: " + std::to_string(mi.ordblks + mi.hblks) + "\nAllocMemSize: " + std::to_string(mi.uordblks + mi.hblkhd) +
           "\n";
}

void installCrashReporter() {
    // Made before the exit mark is registered, so they are destroyed after it is set.
    (void)runTimeSettings();
    std::atexit([] { exiting = true; });
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace qv::core
