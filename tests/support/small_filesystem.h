#pragma once
// A file system of a few hundred kilobytes (tmpfs with a size) mounted on a directory for
// one test and unmounted after it, so that a real program can run out of disk space at a
// point the test chooses. Mounting needs root: without it the fixture says so and a test
// skips.

#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::test {

class SmallFilesystem {
public:
    // Mounts over `at` (created if need be; whatever it held is hidden until the unmount).
    SmallFilesystem(const std::filesystem::path& at, std::uint64_t bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

    std::uint64_t freeBytes() const;
    // Takes space with a filler file until `bytes` (rounded to the block size) are left;
    // empty() gives it back.
    void leaveFree(std::uint64_t bytes);
    void empty();

private:
    std::filesystem::path at_, filler_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace qv::test
