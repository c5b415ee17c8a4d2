#pragma once
// The process's one trace file. While it is on, the interpreter writes a line before each
// command and the error routines copy every shown message into it; it covers every
// program that runs meanwhile, chained and nested ones included. Lines end in CR LF.
//
// Each line goes to the file with one write, unbuffered, so that the trace is complete up
// to the last command even when the process dies.

#include "core/errors/error_report.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::core {

class TraceLog final : public ErrorTraceSink {
public:
    TraceLog() = default;
    ~TraceLog() override;
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    bool on() const override { return fd_ >= 0; }
    // Closes an open trace, then creates (or truncates) the file at the host path.
    // False, with the trace off, when the file cannot be created.
    bool start(const std::string& hostPath);
    void stop();

    // The most bytes one trace file takes; a line that would pass it is replaced by one
    // warning line and the trace turns off, so that a program looping with the trace on
    // cannot fill the disk.
    void setSizeCap(std::uint64_t bytes) { cap_ = bytes; }
    std::uint64_t sizeCap() const { return cap_; }

    // Adds CR LF. Nothing while the trace is off. A failed write turns the trace off.
    void writeLine(std::string_view text);
    // The line written before each command: " <keyword> PrgLineNum: <line> <prgName>".
    void writeCommand(std::string_view keyword, std::int32_t line, std::string_view prgName);
    // " *** ERROR *** <text>".
    void writeErrorLine(std::string_view shownText) override;
    // Written when the program stack underflows.
    void writeTooManyPops();

private:
    bool writeRaw(std::string_view bytes);

    int fd_ = -1;
    std::uint64_t cap_ = std::uint64_t(64) << 20;
    std::uint64_t written_ = 0;
};

// The process-wide trace log.
TraceLog& traceLog();

}  // namespace qv::core
