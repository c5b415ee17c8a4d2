#pragma once
// The database-file object's part of a program's end: an open keyed or xBase transaction is rolled
// back and the program's files are closed (TBtrv::ClosePrgFiles). The installer wraps the
// seams already in place and hands every other call on to them.

#include "core/program/program_seams.h"

namespace qv::data {

class FileSeams final : public core::ProgramSeams {
public:
    explicit FileSeams(core::ProgramSeams& next) : next_(next) {}

    void rollbackXbaseTransaction(core::TPrgData& prg) override;
    bool xbaseInUse(core::TPrgData& prg) override;
    void closePrgFiles(core::TPrgData& prg) override;

    void closeDirectorySearches(core::TPrgData& p) override { next_.closeDirectorySearches(p); }
    void endPrintJob(core::TPrgData& p) override { next_.endPrintJob(p); }
    void closeOutputFile(core::TPrgData& p) override { next_.closeOutputFile(p); }
    void freeReport(core::TPrgData& p) override { next_.freeReport(p); }
    void closeSerialPort(core::TPrgData& p) override { next_.closeSerialPort(p); }
    void closeOldStyleScreen(core::TPrgData& p) override { next_.closeOldStyleScreen(p); }
    void releaseBaseWindow() override { next_.releaseBaseWindow(); }
    void freeLibraries(core::TPrgData& p) override { next_.freeLibraries(p); }
    void clearSharedHandleSlot(core::TPrgData& p) override { next_.clearSharedHandleSlot(p); }
    bool inProgramList(const core::TPrgData& p) override { return next_.inProgramList(p); }
    void removeFromProgramList(core::TPrgData& p) override { next_.removeFromProgramList(p); }
    int programMenuCount() override { return next_.programMenuCount(); }
    void activateLastProgramMenuEntry() override { next_.activateLastProgramMenuEntry(); }
    void closeMainForm() override { next_.closeMainForm(); }
    void resumeWinCaller(core::TPrgData& c) override { next_.resumeWinCaller(c); }
    void resumeOldCaller(core::TPrgData& c, bool ended) override { next_.resumeOldCaller(c, ended); }
    std::optional<MemArea> memoryArea(int n) override { return next_.memoryArea(n); }
    std::optional<StoreEntry> storeRunEntry(const std::string& name) override { return next_.storeRunEntry(name); }
    core::TPrgData* findProgram(const std::string& name) override { return next_.findProgram(name); }

    core::ProgramSeams& next() { return next_; }

private:
    core::ProgramSeams& next_;
};

// Installs FileSeams over the seams now in place (call it after the runner's seams are
// set). Installing twice does not wrap twice.
void installFileSeams();
// Puts back the seams that were in place before installFileSeams.
void uninstallFileSeams();

}  // namespace qv::data
