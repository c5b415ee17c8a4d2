/*
 * Appends lines to a log file through a raw descriptor; an fd_ of -1 means inactive and turns
 * log() and deactivate() into no-ops.
 */
#include "core/trace/file_logger.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qv::core {

FileLogger::~FileLogger() { deactivate(); }

bool FileLogger::activate(const std::string& hostPath) {
    deactivate();
    fileName_ = hostPath;
    fd_ = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

void FileLogger::deactivate() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

void FileLogger::log(std::string_view line) {
    if (fd_ < 0) return;
    std::string text(line);
    text += "\r\n";
    const char* data = text.data();
    std::size_t left = text.size();
    // write() may take only part of the line, so the loop resumes at the first unwritten byte;
    // EINTR is retried, and any other result without progress closes the log.
    while (left > 0) {
        ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return deactivate();
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

FileLogger& emailLog() {
    static FileLogger log;
    return log;
}

FileLogger& ftpLog() {
    static FileLogger log;
    return log;
}

}  // namespace qv::core
