#pragma once
// Files for the fuzz targets that feed a loader through the file system: whole reads and
// writes that end the process on failure (a target must not go on with a half-written file),
// and a scratch file of this process, in memory where the machine has it, removed at exit.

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

inline void put(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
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
