#pragma once
// Per-program state of the control-flow and program-state commands that the loaded program
// does not carry itself, and the process's company code.

#include "core/memory/address_space.h"
#include "core/program/prg_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::core {

// The hidden memo that WRAP fills and the print and display commands read line by line.
struct WrapMemo {
    std::int32_t width = 0;               // in the wrapper's units
    std::vector<std::string> lines;
};

struct ProgramControlState final : ProgramState {
    std::int32_t CaseValue = 0;           // value of the last SELECT
    std::int32_t LastEnter = 0;           // code position of the last ENTER; 0 = none
    // List and print flags: set here, reset by the list and print commands.
    bool PrintAll = false;
    bool NoRDList = false;
    bool DoAutoNew = false;
    bool AutoIncList = false;
    bool AutoDecList = false;
    bool DoListQuit = false;
    bool NoRestartList = false;
    WrapMemo Memo;
    AddressBlock scratch;                 // a value cell for stores through the value layer
};

ProgramControlState& controlState(TPrgData& prg);

// The 2-character company code used in data file names.
std::string& CompanyCode();

}  // namespace qv::core
