/*
 * Stores a mail attachment in a directory under a name derived from the one it arrived with. The
 * raw name is first reduced to a plain file name or refused, then numbered variants are tried
 * until one can be newly created. A failed write or close removes the partial file, and the caller
 * gets either the final name or an error text.
 */
#include "language/functions/attachments/attachment_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace qv::lang::mail {

std::optional<std::string> safeAttachmentName(std::string_view name) {
    // Both separators count: the name may have been written on any system.
    const std::size_t cut = name.find_last_of("/\\");
    // Only the part after the last separator is kept, so "docs\a/b.txt" becomes "b.txt"; a name
    // ending in a separator becomes empty and is refused below.
    if (cut != std::string_view::npos) name = name.substr(cut + 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // Reading the bytes as unsigned lets those from 0x80 up pass; as negative chars they would
    // count as below 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == ':') return std::nullopt;
    return std::string(name);
}

platform::Result<std::string> saveAttachment(const std::filesystem::path& dir, std::string_view rawName,
                                             std::string_view bytes) {
    const auto name = safeAttachmentName(rawName);
    if (!name) return platform::fail(fmt::format("The attachment name \"{}\" is not a plain file name", rawName));
    const std::filesystem::path p(*name);
    const std::string stem = p.stem().string(), ext = p.extension().string();
    for (int n = 0; n < 10000; ++n) {
        // The number goes before the extension: if "report.pdf" is taken, "report(1).pdf" is tried
        // next.
        const std::string file = n == 0 ? *name : fmt::format("{}({}){}", stem, n, ext);
        const std::string path = (dir / file).string();
        // O_EXCL: an existing file (or a link planted under the name) is never written through.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            // Only a name already in use leads to another try; other errors would not be cured by
            // a new number.
            if (errno == EEXIST) continue;
            return platform::fail(fmt::format("Unable to create {}: {}", path, std::strerror(errno)));
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            // write may take fewer bytes than asked, so each pass continues from done.
            const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                // errno is saved first, as close and unlink may overwrite it.
                const int e = errno;
                ::close(fd);
                ::unlink(path.c_str());
                return platform::fail(fmt::format("Unable to write {}: {}", path, std::strerror(e)));
            }
            done += static_cast<std::size_t>(w);
        }
        // Some file systems report a write error only at close, so the file counts as saved only
        // after this succeeds.
        if (::close(fd) != 0) {
            const int e = errno;
            ::unlink(path.c_str());
            return platform::fail(fmt::format("Unable to write {}: {}", path, std::strerror(e)));
        }
        // Returns the name without the directory, which may differ from the one asked for.
        return file;
    }
    return platform::fail(fmt::format("No free file name for the attachment {}", *name));
}

}  // namespace qv::lang::mail
