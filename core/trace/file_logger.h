#pragma once
// A log file attached to a mail or FTP connection: a file name and an active flag. While
// active, each logged line is appended to the file with CR LF.

#include <string>
#include <string_view>

namespace qv::core {

class FileLogger {
public:
    FileLogger() = default;
    ~FileLogger();
    FileLogger(const FileLogger&) = delete;
    FileLogger& operator=(const FileLogger&) = delete;

    const std::string& fileName() const { return fileName_; }
    bool active() const { return fd_ >= 0; }
    // Sets the file name and opens it (created when missing, appended to otherwise).
    // False, and inactive, when the file cannot be created.
    bool activate(const std::string& hostPath);
    void deactivate();
    void log(std::string_view line);

private:
    std::string fileName_;
    int fd_ = -1;
};

// The process's e-mail and FTP connection logs.
FileLogger& emailLog();
FileLogger& ftpLog();

}  // namespace qv::core
