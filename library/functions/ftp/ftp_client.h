#pragma once
// The process's one FTP connection (libcurl; the control connection is kept between
// calls). Remote names are taken against the current remote directory; local files are
// host paths. FTPS through the "FTP Settings" of the settings file: TLS when the server
// offers it; required, and for a password always unless plain passwords are allowed.

#include "platform/result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::lang::ftp {

struct FtpLogon {
    std::string host;
    int port = 21;
    std::string user = "anonymous";
    std::string password = "anonymous";  // never logged
    bool passive = false;
    bool requireTls = false;
    bool tryTls = true;
    // A password other than an anonymous log-in's goes only over TLS unless this allows it.
    bool allowPlainPasswords = false;
    std::string caFile;

    bool tlsRequired() const;
};

class FtpClient {
public:
    static platform::Result<std::unique_ptr<FtpClient>> connect(const FtpLogon& logon);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    platform::Result<void> put(const std::string& localFile, const std::string& remote, bool ascii);
    platform::Result<std::int64_t> size(const std::string& remote);
    // resume: append to what the local file already holds.
    platform::Result<void> get(const std::string& remote, const std::string& localFile, bool ascii, bool resume);
    platform::Result<void> changeDir(const std::string& dir);
    platform::Result<void> upDir();
    platform::Result<void> command(const std::string& ftpCommand);  // MKD x, DELE x, RMD x, ...
    platform::Result<void> rename(const std::string& from, const std::string& to);
    // The names in the current directory matching a pattern ("*.*" and "" match all).
    platform::Result<std::vector<std::string>> list(const std::string& pattern);

private:
    struct Impl;
    explicit FtpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The names of a name listing (one a line, CR LF or LF) that match a pattern as list() takes it.
std::vector<std::string> listedNames(std::string_view listing, const std::string& pattern);

}  // namespace qv::lang::ftp
