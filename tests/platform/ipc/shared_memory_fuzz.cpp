// Leaves fuzz bytes as a shared-memory segment another process wrote (its header page, then
// its data) and opens it. The first byte: bit 0 opens it read-only, bit 1 resets a segment
// whose users are all gone, bit 2 pads the rest of the input with zeros to the segment's
// size (else the segment has the input's size). Whatever the segment holds: one that is not
// ours or not of this size is refused saying why; an open one has the size asked for and
// reads what the other process left there (zeros when it was reset), and a write reads back.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ipc/shared_memory.h"

using namespace qv::platform;

namespace {

constexpr std::size_t kDataSize = 256;

// One segment per process, unlinked when the process ends.
struct Segment {
    std::string systemName = "qvfuzz-shm-" + std::to_string(getpid());
    std::string objectName = sharedMemoryName(systemName);
    ~Segment() { ::shm_unlink(objectName.c_str()); }
} segmentNames;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool readOnly = data[0] & 1, reset = data[0] & 2, padded = data[0] & 4;
    std::vector<std::uint8_t> segment(data + 1, data + size);
    if (padded) segment.resize(SharedMemory::HeaderBytes + kDataSize, 0);
    const std::string& name = segmentNames.objectName;
    ::shm_unlink(name.c_str());
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return 0;
    const bool written = ::ftruncate(fd, static_cast<off_t>(segment.size())) == 0 &&
                         (segment.empty() || ::pwrite(fd, segment.data(), segment.size(), 0) == static_cast<ssize_t>(segment.size()));
    ::close(fd);
    if (!written) return 0;

    SharedOpenOptions options;
    options.access = readOnly ? SharedAccess::ReadOnly : SharedAccess::ReadWrite;
    options.resetWhenStale = reset;
    auto opened = SharedMemory::open(segmentNames.systemName, kDataSize, options);
    if (!opened) {
        if (opened.error().empty()) std::abort();
        return 0;
    }
    SharedMemory& m = **opened;
    if (m.size() != kDataSize || m.shareCount() < 1) std::abort();
    std::uint8_t got[kDataSize + 8];
    m.seek(0);
    if (m.read(got, sizeof got) != kDataSize) std::abort();
    // A new segment, or one reset, reads as zeros; any other reads as it was left.
    const std::vector<std::uint8_t> zeros(kDataSize, 0);
    if (!m.original() && segment.size() != SharedMemory::HeaderBytes + kDataSize) std::abort();
    const std::uint8_t* expected = m.original() ? zeros.data() : segment.data() + SharedMemory::HeaderBytes;
    if (std::memcmp(got, expected, kDataSize) != 0) std::abort();
    m.seek(kDataSize - 4);
    const auto wrote = m.write("abcdefgh", 8);
    if (readOnly != !wrote) std::abort();
    if (wrote) {
        if (*wrote != 4) std::abort();
        m.seek(kDataSize - 4);
        char back[8] = {};
        if (m.read(back, 8) != 4 || std::memcmp(back, "abcd", 4) != 0) std::abort();
    }
    return 0;
}
