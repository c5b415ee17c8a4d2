#pragma once
// The control-flow commands (jumps, calls, blocks, ->, CO, KBDUP, SORTA) and the
// program-state commands (list and print flags, WRAP/REWRAP, CLRPE).

#include "core/interpreter/dispatch.h"

namespace qv::core {

class Dispatch;

void r_goto();
void r_gosub();
void r_goto_line();
void r_gosub_line();
void r_get_lbl();
void r_on_goto_sub();
void r_retrn();
void r_if();
void r_abs_jmp();
void r_abs_direct_jmp();
void r_while();
void r_loop_if();
// Specialised IF (a THEN command or a block), WHILE and LOOP_IF: the test and one jump; the
// direct jump (a loop's end): the jump.
DecodedHandler decode_if(TPrgData& prg, DecodedCommand& entry);
DecodedHandler decode_while(TPrgData& prg, DecodedCommand& entry);
DecodedHandler decode_for_next(TPrgData& prg, DecodedCommand& entry);
DecodedHandler decode_gosub(TPrgData& prg, DecodedCommand& entry);
DecodedHandler decode_retrn(TPrgData& prg, DecodedCommand& entry);
DecodedHandler decode_loop_if(TPrgData& prg, DecodedCommand& entry);
DecodedHandler decode_direct_jump(TPrgData& prg, DecodedCommand& entry);
void r_exit_if();
void r_for_next();
void r_do_next();
void r_select();
void r_case();
void r_start_brace();
void r_stop_brace();
void r_ptr();
void r_comp_code();
void r_kbd_up_dn();
void r_sort();

void r_clr_err();
void r_print_all();
void r_no_redisplay_scr();
void r_no_vld_msg();
void r_autoenter();
void r_autonew();
void r_auto_inc();
void r_auto_dec();
void r_list_exit();
void r_no_restart_list();
void r_wrap_fld();
void r_rewrap_fld();

// Registers every handler above and the trap and stack commands.
void registerControlCommands(Dispatch& dispatch);

}  // namespace qv::core
