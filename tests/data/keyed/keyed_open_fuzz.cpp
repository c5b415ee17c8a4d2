// Opens a keyed file damaged by fuzz input through the record manager's entry and, when it
// opens, reads it along every key and physically, then writes a record and closes it.
//
// Input: as keyed_damage.h reads it.
//
// Whatever the file holds: a refusal is a status, and an I/O error says why the file is
// damaged; an open file answers with data within the caller's buffer and walks that end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/data/keyed/keyed_damage.h"

using namespace qv::test::keyed;
namespace op = rm::op;
namespace st = rm::status;

namespace {

constexpr int kMaxSteps = 5000;
constexpr std::uint32_t kBuffer = 2048;

Result read(Opened& f, std::uint16_t operation, const std::string& key, std::int8_t keyNumber) {
    Result r = f.call(operation, std::string(kBuffer, '\0'), key, keyNumber);
    if (r.data.size() > kBuffer || r.key.size() != 255) std::abort();
    return r;
}

// A step of a walk, in the walk's own buffers: a walk takes thousands of steps, and under the
// sanitizers fresh buffers for each cost more than the step.
std::int16_t step(Opened& f, std::uint16_t operation, std::string& data, std::string& key, std::int8_t keyNumber) {
    const std::int16_t status = f.step(operation, data, kBuffer, key, keyNumber);
    if (data.size() > kBuffer || key.size() != 255) std::abort();
    return status;
}

// A walk along a key ends: the page check has found every tree finite and acyclic.
void walk(Opened& f, std::int8_t keyNumber, std::uint16_t first, std::uint16_t next) {
    std::string data, key(255, '\0');
    std::int16_t status = step(f, first, data, key, keyNumber);
    for (int steps = 0; status == st::Success; ++steps) {
        if (steps > kMaxSteps) std::abort();
        status = step(f, next, data, key, keyNumber);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace ws;
    if (size < 1) return 0;
    put(ws.file, damaged(ws, data, size));
    std::error_code ec;
    std::filesystem::remove(ws.dir / "F.B01-lock", ec);

    Opened f;
    const std::int16_t opened = f.open(ws.file, rm::open_mode::Normal, "OWNER");
    if (opened != st::Success) {
        if (opened == st::IoError && rm::lastOpenDamage().empty()) std::abort();
        return 0;
    }
    Result stat = f.call(op::Stat, std::string(rm::kStatBufferSize, '\0'));
    if (stat.data.size() > rm::kStatBufferSize) std::abort();
    for (std::int8_t key = 0; key < 5; ++key) {
        walk(f, key, op::GetFirst, op::GetNext);
        walk(f, key, op::GetLast, op::GetPrevious);
        read(f, op::GetGreaterOrEqual, intKey(7), key);
    }
    walk(f, rm::kPhysicalKey, op::StepFirst, op::StepNext);
    walk(f, rm::kPhysicalKey, op::StepLast, op::StepPrevious);
    Result position = read(f, op::GetPosition, std::string(255, '\0'), 0);
    if (position.status == st::Success && position.data.size() >= 4) {
        std::string direct = position.data;
        direct.resize(kBuffer, '\0');
        Result again = f.call(op::GetDirect, direct, std::string(255, '\0'), 0);
        if (again.data.size() > kBuffer) std::abort();
    }
    Result pct = f.call(op::GetByPercentage, std::string("\x88\x13\0\0", 4) + std::string(kBuffer - 4, '\0'),
                        std::string(255, '\0'), 0);
    if (pct.data.size() > kBuffer) std::abort();
    const std::string added = sampleRecord(900001, "added", 5, "x");
    if (f.call(op::Insert, added).status == st::Success) {
        read(f, op::GetEqual, intKey(900001), 0);
        f.call(op::Delete, recordBuffer());
    }
    f.close();
    return 0;
}
