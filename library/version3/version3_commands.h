#pragma once
// The commands of the older version-3 language that the current one replaced: three slots
// for plain record files opened by name, window states saved by number (also into the
// shared memory areas), a sorted list kept in a memory area, filling memory areas,
// substring and day/month assignments, absolute output positions and a RUN that replaces
// the running program.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qv::core {

class Dispatch;
class TPrgData;

struct Version3State {
    std::array<std::int32_t, 10> SaveScrn{};
    // The SORT3 list; nullopt until its set-up call.
    struct Sort3 {
        char keyTyp = 0;
        std::int32_t keyLoc = 0;
        std::int32_t size = 0;
        std::int32_t count = 0;
        int area = 0;
    };
    std::optional<Sort3> sort;
    std::int32_t WrapP30Col = 0;
    // A record of the slot's file has been read: the next RDREC reads on from it.
    std::array<bool, 3> positioned{};
};

Version3State& version3State(TPrgData& prg);

// The active slot's handle; warning 62 and 0 when the slot is empty.
std::int32_t GetNonQelFileHndl(TPrgData& prg);
// Closes what the active slot holds, then keeps the handle there.
void SetNonQelFileHndl(TPrgData& prg, std::int32_t handle);

// Replaces the running old-style program by the named run file: true when it loaded (the
// current program then ends and the new one runs in its place). Installed by the runner.
using ReplaceProgram = bool (*)(TPrgData& current, const std::string& runFile);
void setReplaceProgram(ReplaceProgram replace);

void r_spcl_file_num_p30();   // SSPCF    172
void r_opno_p30();            // OPNO     175
void r_clso_p30();            // CLSO     61
void r_read_rec_p30();        // RDREC    173
void r_write_rec_p30();       // WTREC    174
void r_put_fld_p30();         // PUT_FLD  62
void r_saves_p30();           // SAVES3   169
void r_redsp_p30();           // REDSP3   170
void r_sort_p30();            // SORT3    63
void r_fill_mem_p30();        // FILLMEM  122
void r_equ_mid_p30();         // EQU_MID  176
void r_equ_day_p30();         // EQU_DAY  177
void r_equ_mnth_p30();        // EQU_XMT  178
void r_wrap_prt_p30();        // WRAP3    171
void r_prt_out_wind();        // FORCE3   179
void r_run_p30();             // RUN      166

void registerVersion3Commands(Dispatch& tables);

}  // namespace qv::core
