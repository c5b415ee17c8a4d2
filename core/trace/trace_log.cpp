/*
 * Keeps the trace file and its byte count. Command and error lines are formatted here and go
 * through writeLine(), which applies the size cap, and then writeRaw(), which does the output. An
 * fd_ of -1 means off, and running into the cap or a failed write returns to that state.
 */
#include "core/trace/trace_log.h"

#include "core/program/attention.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qv::core {

TraceLog::~TraceLog() {
    stop();
    // The sink is cleared only if it is still this object, so that no pointer to a destroyed log
    // stays registered and another sink is left alone.
    if (errorTraceSink() == this) setErrorTraceSink(nullptr);
}

bool TraceLog::start(const std::string& hostPath) {
    stop();
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    fd_ = fd;
    written_ = 0;
    // stop() does not undo this registration; on() then reports false instead.
    setErrorTraceSink(this);
    raiseAttention();   // the loop traces only while it looks
    return true;
}

void TraceLog::stop() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

void TraceLog::writeLine(std::string_view text) {
    if (fd_ < 0) return;
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    // The CR LF counts: with a cap of 100 and 90 written, 8 characters of text still fit exactly,
    // while 9 end the trace. The warning itself is written beyond the cap.
    if (written_ + line.size() > cap_) {
        writeRaw("The log has reached its size limit of " + std::to_string(cap_) +
                 " bytes ([Runtime Options] Max Log Size); nothing more is written to it.\r\n");
        // Harmless if writeRaw() failed and has already stopped the trace, as stop() returns when
        // fd_ is negative.
        stop();
        return;
    }
    if (writeRaw(line)) written_ += line.size();
}

bool TraceLog::writeRaw(std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A trace that cannot be written is of no use; stop it rather than fail every
            // command that follows.
            stop();
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void TraceLog::writeCommand(std::string_view keyword, std::int32_t line, std::string_view prgName) {
    if (fd_ < 0) return;
    std::string text = " ";
    text += keyword;
    text += " PrgLineNum: ";
    text += std::to_string(line);
    text += ' ';
    text += prgName;
    writeLine(text);
}

void TraceLog::writeErrorLine(std::string_view shownText) {
    if (fd_ < 0) return;
    std::string text = " *** ERROR *** ";
    text += shownText;
    writeLine(text);
}

void TraceLog::writeTooManyPops() { writeLine("Too Many Pops"); }

TraceLog& traceLog() {
    static TraceLog log;
    return log;
}

}  // namespace qv::core
