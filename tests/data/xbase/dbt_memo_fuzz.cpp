// Opens fuzz bytes as a memo file and reads its first blocks, then appends a memo. The first
// byte chooses the layout (bit 0: the older one ended by 0x1A). Whatever the file holds: a read
// gives a memo within the length limit or nothing; an append goes past every block the file
// had and reads back as written; in the length-prefixed layout every memo read before reads the
// same after.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/xbase/dbt_memo_file.h"
#include "tests/support/fuzz_files.h"

using namespace qv::data::xbase;

namespace {

constexpr std::uint32_t kBlocksRead = 64;

// In memory where the machine has it; sparse files cost nothing there either.
const std::filesystem::path& scratch() {
    static const qv::test::ScratchFile file("qvfuzz-dbt-", ".DBT");
    return file.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool dBase3 = (data[0] & 1) != 0;
    const int fd = ::open(scratch().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    const bool written = size == 1 || ::write(fd, data + 1, size - 1) == static_cast<ssize_t>(size - 1);
    ::close(fd);
    if (!written) return 0;
    const std::uint64_t fileBlocks = (size - 1 + kDbtBlockSize - 1) / kDbtBlockSize;

    DbtMemoFile memo;
    std::string why;
    if (!memo.open(scratch(), true, dBase3, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    std::vector<std::optional<std::string>> before;
    for (std::uint32_t block = 0; block < kBlocksRead; ++block) {
        auto value = memo.read(block);
        if (block == 0 && value) std::abort();
        if (value && value->size() > kMaxMemoLength) std::abort();
        // Only the length-prefixed layout's memos are read again; in the older one each read
        // runs to the file's end, and keeping them all would hold the file 64 times over.
        if (!dBase3) before.push_back(std::move(value));
    }
    const std::string added = "a memo written after " + std::to_string(size) + " bytes";
    const std::uint32_t block = memo.append(added);
    if (block == 0) return 0;
    if (block < fileBlocks) std::abort();
    const auto back = memo.read(block);
    if (!back || *back != added) std::abort();
    if (!dBase3)
        for (std::uint32_t b = 0; b < kBlocksRead; ++b)
            if (before[b] && memo.read(b) != before[b]) std::abort();
    return 0;
}
