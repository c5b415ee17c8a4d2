#pragma once
// Named shared memory that several run-time processes map at once: a POSIX shared-memory
// object with a header page in front of the data. The header records the data size (an
// opener that expects another size is refused, so a stale segment or a changed setting can
// never be read past its end), a share count changed atomically, and the processes that have
// it mapped, so a segment whose users were all killed is recognised. The last process to
// close it unlinks it.
//
// Opening, closing and Lock/UnLock take an open-file-description lock on the segment: the
// kernel releases it when a holder dies, so a killed process never leaves the others blocked.

#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace qv::platform {

// The object name for a system name: every "\" and "/" becomes "_"; a leading "/" is added.
// Names too long for the system keep their start and get a hash of the whole name.
std::string sharedMemoryName(std::string_view systemName);

enum class SharedAccess { ReadOnly, ReadWrite };

struct SharedOpenOptions {
    SharedAccess access = SharedAccess::ReadWrite;
    // When every process that had the segment mapped is gone, clear its data and report it
    // as newly created (for blocks whose contents describe live processes).
    bool resetWhenStale = false;
    // Map the header page here (page-aligned, with room for mappedBytes(size)); the data then
    // start one page further. Null: anywhere.
    void* placeAt = nullptr;
};

class SharedMemory {
public:
    static constexpr std::size_t HeaderBytes = 4096;
    // Bytes a placement must provide for a segment of `dataSize` bytes.
    static std::size_t mappedBytes(std::size_t dataSize);

    // Creates the named segment with dataSize zero bytes, or opens it when it exists. An
    // existing segment of another size, or one that is not ours, is refused.
    static Result<std::unique_ptr<SharedMemory>> open(std::string_view systemName, std::size_t dataSize,
                                                      SharedOpenOptions options = {});
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    const std::string& name() const { return name_; }
    std::size_t size() const { return size_; }
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::span<std::uint8_t> bytes() { return {data_, size_}; }
    // This process created the segment (or found it stale with resetWhenStale).
    bool original() const { return original_; }
    std::uint32_t shareCount() const;

    // Exclusive use between processes (and between handles in one process).
    void Lock();
    void UnLock();

    // Stream access from the current position.
    std::int64_t position() const { return position_; }
    void seek(std::int64_t position) { position_ = position; }
    // At most up to the end; the count read.
    std::size_t read(void* buffer, std::size_t count);
    // Nothing for a read-only segment (false), a negative position or an empty count; a count
    // that passes the end is cut to the end. The count written.
    Result<std::size_t> write(const void* buffer, std::size_t count);

private:
    SharedMemory() = default;
    void close();

    std::string name_;
    int fd_ = -1;
    void* map_ = nullptr;
    std::size_t mapBytes_ = 0;
    bool placed_ = false;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool original_ = false;
    bool readOnly_ = false;
    std::int64_t position_ = 0;
    int lockDepth_ = 0;
};

}  // namespace qv::platform
