#include "developer/compile/run_file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/cipher/decrypt_routines.h"
#include "core/runfile/run_file_writer.h"
#include "platform/paths/windows_name.h"

namespace qv::ui {

std::filesystem::path runFileNameFor(const std::filesystem::path& program, bool windowsStyle) {
    return platform::changeWindowsExtension(program.string(), windowsStyle ? "RWN" : "RUN");
}

bool removeOldRunFile(const std::filesystem::path& runFile) {
    std::error_code ec;
    std::filesystem::remove(runFile, ec);
    return !std::filesystem::exists(runFile, ec);
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool replaceFileAtomically(const std::filesystem::path& file, std::string_view bytes, bool& created) {
    created = false;
    const std::filesystem::path temp = file.string() + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    created = true;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, file, ec);
        ok = !ec;
    }
    if (!ok) std::filesystem::remove(temp, ec);
    return ok;
}

RunFileWriteResult writeRunFile(const std::filesystem::path& runFile, core::RunFileImage image, bool windowsStyle) {
    core::completeRunFileSizes(image);
    const std::vector<std::uint8_t> bytes = core::encodeRunFile(image);
    std::string stream(bytes.begin(), bytes.end());
    if (windowsStyle && !core::EncryptStream(stream)) return {false, runfile_msg::WriteRwn};
    bool created = false;
    if (replaceFileAtomically(runFile, stream, created)) return {true, {}};
    if (!created) return {false, windowsStyle ? runfile_msg::CreateRwn : runfile_msg::CreateRun};
    return {false, windowsStyle ? runfile_msg::WriteRwn : runfile_msg::WriteExecutable};
}

}  // namespace qv::ui
