#pragma once
// What the field commands need of the file layer and of the platform that this library
// does not own. The file layer installs its implementation when it is there; until then
// record buffers are found in the program's own buffer list, no file is an xBase table,
// and the computer's clock is not set (setting it needs rights a run time should not hold).

#include "core/memory/address_space.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace qv::core {
class TPrgData;
}

namespace qv::lang {

struct RecordBufferInfo {
    core::Addr addr = 0;
    std::int32_t size = 0;       // bytes of the record buffer
    std::int32_t buffNum = 0;    // 1-based number in the program's buffer list
};

class FieldCommandSeams {
public:
    virtual ~FieldCommandSeams() = default;
    // The record buffer of an open file handle; nullopt when the handle has none.
    virtual std::optional<RecordBufferInfo> recordBuffer(core::TPrgData& prg, std::int32_t fileHndl);
    // Both handles open xBase tables: copies the current record; false otherwise.
    virtual bool xferXbaseRecord(core::TPrgData&, std::int32_t /*from*/, std::int32_t /*to*/) { return false; }
    // Sets the computer's local date and time; false when it was refused.
    virtual bool setLocalTime(std::chrono::system_clock::time_point) { return false; }
};

FieldCommandSeams& fieldCommandSeams();
void setFieldCommandSeams(FieldCommandSeams* seams);  // nullptr: the defaults

}  // namespace qv::lang
