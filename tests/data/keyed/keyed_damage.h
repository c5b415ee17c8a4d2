#pragma once
// Keyed files damaged by fuzz input, shared by the targets that open them and that check
// their pages. The first byte picks the file. Bits 0-1: 0 a small file, 1 one with branch
// pages and an owner name, 2 the same as 0, 3 the rest of the input is the whole file. Bit 7
// (files 0-2): the next two bytes cut the file to that many 256-byte units. Then edits, each
// a 4-byte offset (taken modulo the file's size), a length byte and that many bytes written
// there.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/data/keyed/keyed_fixture.h"
#include "tests/support/fuzz_damage.h"

namespace qv::test::keyed {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Workspace {
    std::filesystem::path dir, file;
    std::string templates[2];
    Workspace() {
        // In memory where the machine has it: each open maps and checks the whole file.
        char shm[] = "/dev/shm/qvfuzz-keyed-XXXXXX";
        char tmp[] = "/tmp/qvfuzz-keyed-XXXXXX";
        const char* made = mkdtemp(shm);
        dir = made ? made : mkdtemp(tmp);
        file = dir / "F.B01";
        templates[0] = build(dir / "SMALL.B01", 12, false);
        templates[1] = build(dir / "BIG.B01", 400, true);
    }
    ~Workspace() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static std::string build(const std::filesystem::path& path, int records, bool owner) {
        createFile(path, sampleSpec());
        Opened f;
        f.open(path);
        f.call(rm::op::BeginTransaction, "");
        for (int i = 1; i <= records; ++i)
            f.call(rm::op::Insert, sampleRecord(i, "name" + std::to_string(i % 13), i * 7 % 100, i % 3 ? "" : "c"));
        f.call(rm::op::EndTransaction, "");
        if (owner) f.call(rm::op::SetOwner, std::string("OWNER\0", 6), std::string("OWNER\0", 6), rm::owner_mode::ReadWithoutOwner);
        f.close();
        return slurp(path);
    }
};

inline void put(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
}

inline const std::string& damaged(const Workspace& ws, const std::uint8_t* data, std::size_t size) {
    if ((data[0] & 3) == 3) {
        static std::string whole;
        whole.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
        return whole;
    }
    return damagedCopy(ws.templates[(data[0] & 3) == 1 ? 1 : 0], data, size, 256);
}

}  // namespace qv::test::keyed
