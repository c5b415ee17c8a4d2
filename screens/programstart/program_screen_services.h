#pragma once
// The screen services the run time installs: the forms layer's, plus the routine runners of
// Windows-style programs, so that a user function, a file trap or a quit reached through the
// engine runs the program's code instead of returning as a run without screens would.

#include "screens/forms/form_screen_services.h"

namespace qv::ui {

class ProgramScreenServices final : public FormScreenServices {
public:
    void RunWinPrgLoc(std::int32_t position) override;
    void RunWinPrgLocChain(std::int32_t position) override;
    void RunWinPrg() override;
    void RunOldPrg(std::string_view programName) override;
    void RunNewPrg(std::string_view programName) override;
    void r_win_quit() override;
    bool CheckBoolRetValue() override;
};

ProgramScreenServices& programScreenServices();

}  // namespace qv::ui
