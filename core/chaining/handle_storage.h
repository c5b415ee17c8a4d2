#pragma once
// The handle storage: one shared block per data directory through which its run-time
// processes coordinate. Offset 0 names the first process, offset 4 is the start handshake
// (-1 while a parent waits for an old-style child), and 510 slots of 8 bytes from offset 8
// hold the processes that opened an old-style base window. A process is named by its process
// id (its "handle"); its control socket answers what a window handle was asked.
//
// Slot claims, releases and the first process's set-up take the block's lock; a slot whose
// process is gone counts as free.

#include "platform/ipc/shared_memory.h"
#include "platform/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::core {

class HandleStorage {
public:
    static constexpr std::size_t DataSize = 4096;
    static constexpr int Slots = 510;
    static constexpr std::int32_t Free = -1;

    struct Slot {
        int index = 0;
        std::int32_t IntHandle = Free;
        bool RunType = false;   // an old-style run time's base form
    };

    // The block's name for a data directory (the directory with QV7RT_FHS after it).
    static std::string nameFor(const std::string& dfltPath);
    // Creates the block or joins it. A block whose processes are all gone starts afresh.
    static platform::Result<std::unique_ptr<HandleStorage>> open(const std::string& dfltPath);

    // This process created the block (or found it abandoned).
    bool original() const { return mem_->original(); }
    platform::SharedMemory& memory() { return *mem_; }

    std::int32_t firstProcess() const { return read(0); }
    void setFirstProcess(std::int32_t handle) { write(0, handle); }
    std::int32_t handshake() const { return read(4); }
    // SetupFormPtr: a parent is about to wait for an old-style child.
    void SetupFormPtr() { write(4, Free); }

    // Every slot free; only for a block this process has just created.
    void initSlots();
    // Claims a free slot for handle and writes the handshake; the slot index, or nullopt
    // when all are taken by live processes.
    std::optional<int> registerHandle(std::int32_t handle, bool runType);
    // ResetHandleValue: frees the slots that name handle; false when it had none.
    bool ResetHandleValue(std::int32_t handle);
    // The slots in use by live processes, in slot order.
    std::vector<Slot> usedSlots() const;
    // BringNextPrgActive: the process to bring forward after self; nullopt for none.
    std::optional<std::int32_t> nextProcess(std::int32_t self, bool firstProcess) const;

private:
    explicit HandleStorage(std::unique_ptr<platform::SharedMemory> mem) : mem_(std::move(mem)) {}
    std::int32_t read(std::size_t offset) const;
    void write(std::size_t offset, std::int32_t value);
    Slot slotAt(int index) const;
    void putSlot(int index, std::int32_t handle, bool runType);

    std::unique_ptr<platform::SharedMemory> mem_;
};

// The process's storage; nullptr when it runs without one.
HandleStorage* formHandleStorage();
void setFormHandleStorage(std::unique_ptr<HandleStorage> storage);

// This process's handle: its process id.
std::int32_t ownHandle();

// The close check of the first process as it closes: every run time registered in the
// storage (all slots, past any free one) is asked to close. Nothing for another process.
void askOtherRunTimesToClose();

// What this run time answers the others on its control socket ("close", "front",
// "minimised"). A windowed run installs its answers; without them it answers as a run
// without windows: minimised, and it does not close on request. Called on the socket's thread.
using ControlAnswers = std::function<std::string(const std::string& request)>;
void setControlAnswers(ControlAnswers answers);
std::string answerControlRequest(const std::string& request);

}  // namespace qv::core
