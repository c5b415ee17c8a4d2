#pragma once
// The calls a program's life cycle makes into subsystems that sit above this library (files,
// lists, printing, forms, screens, the main form's program list, shared memory). Each hook
// does nothing until the subsystem that owns it installs its implementation.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qv::core {

class TPrgData;

class ProgramSeams {
public:
    virtual ~ProgramSeams() = default;

    // Destroy, in the order the teardown calls them.
    virtual void rollbackXbaseTransaction(TPrgData&) {}
    virtual void closeDirectorySearches(TPrgData&) {}
    virtual void endPrintJob(TPrgData&) {}
    virtual void closeOutputFile(TPrgData&) {}      // shows list output first, then deletes it
    virtual void freeReport(TPrgData&) {}
    virtual void closeSerialPort(TPrgData&) {}
    virtual bool xbaseInUse(TPrgData&) { return false; }
    virtual void closePrgFiles(TPrgData&) {}        // TBtrv.ClosePrgFiles
    virtual void closeOldStyleScreen(TPrgData&) {}  // progress bar, dialog panel, wrap memo, VC
    virtual void releaseBaseWindow() {}             // the last old-style program is gone
    virtual void freeLibraries(TPrgData&) {}
    virtual void clearSharedHandleSlot(TPrgData&) {}

    // The main form's program list.
    // Without a main form every live program counts as listed.
    virtual bool inProgramList(const TPrgData&) { return true; }
    virtual void removeFromProgramList(TPrgData&) {}
    virtual int programMenuCount() { return 0; }
    virtual void activateLastProgramMenuEntry() {}
    virtual void closeMainForm() {}
    // The first running program, else the first loaded one, whose file name without
    // directory and extension is `name` (any case); nullptr when none is.
    virtual TPrgData* findProgram(const std::string& /*name*/) { return nullptr; }

    // Handing control back to the caller after a program ends.
    virtual void resumeWinCaller(TPrgData& /*caller*/) {}
    virtual void resumeOldCaller(TPrgData& /*caller*/, bool /*endedWinPrg*/) {}

    // The shared memory area 1..4 of the extra memory commands: its data address and size;
    // nullopt when the area does not exist.
    struct MemArea {
        std::uint32_t loc = 0;
        std::int32_t size = 0;
    };
    virtual std::optional<MemArea> memoryArea(int /*number*/) { return std::nullopt; }

    // The file-manager store: the memo of a run-program entry and its type ("RUN", "RWN");
    // nullopt when the entry does not exist.
    struct StoreEntry {
        std::string bytes;
        std::string type;
        bool loaded = true;
    };
    virtual std::optional<StoreEntry> storeRunEntry(const std::string& /*name*/) { return std::nullopt; }
};

ProgramSeams& programSeams();
void setProgramSeams(ProgramSeams* seams);   // nullptr: the do-nothing seams

// A form of a Windows-style program as the form list sees it. The forms subsystem derives
// from it; the list owns its forms.
class ProgramForm {
public:
    virtual ~ProgramForm() = default;
    virtual std::string formName() const = 0;
    virtual std::uint32_t borderIcons() const { return 0; }
    virtual bool enabled() const { return true; }
    virtual void enable() {}
    virtual void bringToFront() {}
    // Asks the form to run the program's pending CHAIN once the current event has returned
    // (a main-menu program's CHAIN); false when this form cannot take the request.
    virtual bool postChain(bool /*windowsStyle*/) { return false; }
};

}  // namespace qv::core
