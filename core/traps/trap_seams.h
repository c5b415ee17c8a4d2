#pragma once
// What the trap machinery needs of the screens and the file layer above it. Each hook does
// nothing until its owner installs an implementation.

#include <cstdint>

namespace qv::core {

class TPrgData;

class TrapSeams {
public:
    virtual ~TrapSeams() = default;
    // An ENTER command of the program is waiting for input.
    virtual bool duringEnter(TPrgData&) { return false; }
    // Cancels a pending validity check of an old-style program's entry.
    virtual void cancelValidCheck(TPrgData&) {}
    // The built-in action of a default F5..F9 trap: the file-navigation keys (by default the
    // file layer's action, see setFileTrapAction).
    virtual void defaultFileTrap(TPrgData& prg, std::int32_t trapNumber);
    // A Windows-style program changed a trap: its forms must see keys first (key_preview.h).
    virtual void enableKeyPreview(TPrgData& prg);
    // One round of a wait for the user; false when no input can come any more.
    virtual bool waitStep(TPrgData&);
};

TrapSeams& trapSeams();

// The file layer installs the navigation keys' finds here, apart from the screens' seams.
using FileTrapAction = void (*)(TPrgData&, std::int32_t trapNumber);
void setFileTrapAction(FileTrapAction action);
void setTrapSeams(TrapSeams* seams);   // nullptr: the do-nothing seams

}  // namespace qv::core
