#pragma once
// The commands that work on program fields directly: assignment, INC/DEC, FILL, UPDTA,
// XFER, MID, REDEF, ADD, ALLOC, DEALOC/REMVA, INSERT, DELC, UP, JUST, TRIM, DATE, TIME.
// Each is a command handler of the current program (core::PrgData) that reads its operands
// from the command's spec line.

#include "core/interpreter/dispatch.h"

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void r_equal();          // =       15
// = into a plain field, its target resolved once per field-list generation.
core::DecodedHandler decode_equal(core::TPrgData& prg, core::DecodedCommand& entry);
core::DecodedHandler decode_inc(core::TPrgData& prg, core::DecodedCommand& entry);
core::DecodedHandler decode_dec(core::TPrgData& prg, core::DecodedCommand& entry);
void r_fill_fld();       // FILL    17
void r_update_array();   // UPDTA   25
void r_move_data();      // XFER    29
void r_inc_fld();        // INC     41
void r_dec_fld();        // DEC     95
void r_stuff();          // MID     42
void r_redefine();       // REDEF   44
void r_add_fld();        // ADD     82
void r_alloc_fld();      // ALLOC   109
void r_dealloc_fld();    // DEALOC  97
void r_rmv_array();      // REMVA   65
void r_insert();         // INSERT  100
void r_del_chrs();       // DELC    123
void r_upcase_fld();     // UP      135
void r_justify_fld();    // JUST    183
void r_trim();           // TRIM    139
void r_get_set_date();   // DATE    127
void r_get_set_time();   // TIME    128

void registerFieldCommands(core::Dispatch& tables);

}  // namespace qv::lang
