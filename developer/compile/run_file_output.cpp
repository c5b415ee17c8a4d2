/*
 * Turns a compiled image into run-file bytes and puts them on the disk or into the store. Both
 * ways share one encoding step, and a Windows-style program is enciphered there before anything is
 * written, so a cipher failure leaves the old file alone. The disk way writes a temporary file,
 * flushes it and renames it over the target, and tells failing to create from failing to write so
 * that the right message is chosen.
 */
#include "developer/compile/run_file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "core/cipher/decrypt_routines.h"
#include "core/runfile/run_file_writer.h"
#include "developer/compile/compile_store.h"
#include "platform/paths/windows_name.h"

namespace qv::ui {

std::filesystem::path runFileNameFor(const std::filesystem::path& program, bool windowsStyle) {
    return platform::changeWindowsExtension(program.string(), windowsStyle ? "RWN" : "RUN");
}

bool removeOldRunFile(const std::filesystem::path& runFile, std::string* reason) {
    // A file that was not there counts as removed, because the caller only needs the name to be
    // free.
    if (::unlink(runFile.c_str()) == 0 || errno == ENOENT) return true;
    if (reason) *reason = std::strerror(errno);
    return false;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        // A signal may interrupt the write before any byte went out; the same bytes are then tried
        // again. A short write just moves the pointer on.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool replaceFileAtomically(const std::filesystem::path& file, std::string_view bytes, bool& created,
                           std::string* reason) {
    created = false;
    // The temporary file lies in the target's own directory, so the rename stays within one file
    // system and replaces the target in one step.
    const std::filesystem::path temp = file.string() + ".part";
    auto failed = [&](int err) {
        if (reason) *reason = std::strerror(err);
        ::unlink(temp.c_str());
        return false;
    };
    // An existing file keeps its mode; a new one gets the usual one.
    struct stat old{};
    const mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        if (reason) *reason = std::strerror(errno);
        return false;
    }
    // From here on a failure is one of writing, not of creating; writeRunFile picks its message by
    // this flag.
    created = true;
    // The data is flushed before the rename, or a crash could leave the real name on a file whose
    // bytes never reached the disk.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        // The error number is kept first because close may overwrite it.
        const int err = errno;
        ::close(fd);
        return failed(err);
    }
    if (::close(fd) != 0) return failed(errno);
    if (::rename(temp.c_str(), file.c_str()) != 0) return failed(errno);
    return true;
}

namespace {

// The run file's bytes: the encoded image, enciphered for a Windows-style program.
std::optional<std::string> runFileBytes(core::RunFileImage& image, bool windowsStyle) {
    // The sizes must be in the image before it is encoded.
    core::completeRunFileSizes(image);
    const std::vector<std::uint8_t> bytes = core::encodeRunFile(image);
    std::string stream(bytes.begin(), bytes.end());
    if (windowsStyle && !core::EncryptStream(stream)) return std::nullopt;
    return stream;
}

}  // namespace

RunFileWriteResult storeRunFile(CompileStore& store, const std::string& runFileName, core::RunFileImage image,
                                bool windowsStyle) {
    const auto stream = runFileBytes(image, windowsStyle);
    if (!stream) return {false, runfile_msg::WriteRwn, {}};
    if (store.save(platform::windowsFileName(runFileName), windowsStyle ? "RWN" : "RUN", *stream)) return {true, {}, {}};
    return {false, windowsStyle ? runfile_msg::WriteRwn : runfile_msg::WriteRun, runfile_msg::StoreRefused};
}

bool removeStoredRunFile(CompileStore& store, const std::string& runFileName) {
    return store.remove(platform::windowsFileName(runFileName));
}

RunFileWriteResult writeRunFile(const std::filesystem::path& runFile, core::RunFileImage image, bool windowsStyle) {
    const auto stream = runFileBytes(image, windowsStyle);
    // Only enciphering can give no bytes, and only a Windows-style program is enciphered, so the
    // RWN message fits without a test.
    if (!stream) return {false, runfile_msg::WriteRwn, {}};
    bool created = false;
    std::string reason;
    if (replaceFileAtomically(runFile, *stream, created, &reason)) return {true, {}, {}};
    if (!created) return {false, windowsStyle ? runfile_msg::CreateRwn : runfile_msg::CreateRun, reason};
    return {false, windowsStyle ? runfile_msg::WriteRwn : runfile_msg::WriteExecutable, reason};
}

}  // namespace qv::ui
