#include "core/interpreter/interpreter_seams.h"

#include "core/program/prg_data.h"
#include "platform/host.h"

#include <vector>

namespace qv::core {

namespace {

// Nested pumps (a routine run from a message) count each.
int pumping = 0;

struct StandInStack final : ProgramState {
    std::vector<std::int32_t> values;
};
constexpr std::size_t kStackEntries = 2048 / sizeof(std::int32_t);

class StandInSeams final : public InterpreterSeams {
public:
    bool pushStack(TPrgData& prg, std::int32_t value) override {
        auto& s = prg.state<StandInStack>().values;
        // Refused before anything is stored, so a full stack keeps its frames as they were.
        if (s.size() >= kStackEntries) return false;
        s.push_back(value);
        return true;
    }
    bool popStack(TPrgData& prg, std::int32_t& value) override {
        auto& s = prg.state<StandInStack>().values;
        if (s.empty()) return false;
        value = s.back();
        s.pop_back();
        return true;
    }
    void runWaitingTrap(TPrgData&) override {}
    std::int32_t fileStatus() override { return status_; }
    void setFileStatus(std::int32_t status) override { status_ = status; }
    void processMessages() override {
        // A count, since a flag would be cleared by an inner pump: when that one ends, 2 drops to
        // 1 and the outer still shows.
        ++pumping;
        platform::host().pumpEvents();
        --pumping;
    }
    bool messagesPossible() override { return platform::host().eventsPossible(); }

private:
    std::int32_t status_ = 0;
};

StandInSeams standIn;
InterpreterSeams* installed = nullptr;

}  // namespace

InterpreterSeams& interpreterSeams() { return installed ? *installed : standIn; }
bool commandsLetEventsThrough() { return pumping > 0; }

void setInterpreterSeams(InterpreterSeams* seams) {
    // Only the pointer is kept, so the caller must keep the object alive until another is set.
    installed = seams;
    detail::quietCommands = 0;
}

}  // namespace qv::core
