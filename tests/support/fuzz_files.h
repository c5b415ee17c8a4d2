#pragma once
// Files for the fuzz targets that feed a loader through the file system: whole reads and
// writes that end the process on failure (a target must not go on with a half-written file),
// and a scratch file of this process, in memory where the machine has it, removed at exit.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace qv::test {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One write, no stream: a file stream allocates its buffer at every open, which the
// sanitizer fills and quarantines, several times an input.
inline void put(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// For a file put back between inputs: one left as it was is not written again, since a file
// written anew is a new version, which a loader checks again as if another program had changed
// it. The bytes on disk decide, so that whatever an input's open wrote there is put back.
inline void putUnlessSame(const std::filesystem::path& path, std::string_view bytes) {
    static std::string onDisk;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = false;
    if (fd >= 0) {
        onDisk.resize(bytes.size() + 1);
        same = ::pread(fd, onDisk.data(), onDisk.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
               std::string_view(onDisk).substr(0, bytes.size()) == bytes;
        ::close(fd);
    }
    if (!same) put(path, bytes);
}

class ScratchFile {
public:
    ScratchFile(std::string_view prefix, std::string_view extension) {
        const std::filesystem::path dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path_ = dir / (std::string(prefix) + std::to_string(getpid()) + std::string(extension));
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace qv::test
