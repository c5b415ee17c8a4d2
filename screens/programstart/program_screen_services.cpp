#include "screens/programstart/program_screen_services.h"

#include "screens/programstart/program_start.h"
#include "screens/programstart/win_routines.h"

#include <string>

namespace qv::ui {

void ProgramScreenServices::RunWinPrgLoc(std::int32_t position) { ui::RunWinPrgLoc(position); }
void ProgramScreenServices::RunWinPrgLocChain(std::int32_t position) { ui::RunWinPrgLocChain(position); }
void ProgramScreenServices::RunWinPrg() { ui::RunWinPrg(); }
void ProgramScreenServices::RunOldPrg(std::string_view programName) { programStart().RunOldPrg(std::string(programName)); }
void ProgramScreenServices::RunNewPrg(std::string_view programName) { programStart().RunNewPrg(std::string(programName)); }
void ProgramScreenServices::r_win_quit() { ui::r_win_quit(); }
bool ProgramScreenServices::CheckBoolRetValue() { return ui::CheckBoolRetValue(); }

ProgramScreenServices& programScreenServices() {
    static ProgramScreenServices services;
    return services;
}

}  // namespace qv::ui
