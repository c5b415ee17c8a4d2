/*
 * Fills a Dispatch with the command numbers of the control commands, so that the interpreter can
 * reach their handlers. The trap commands are added first through their own registration function,
 * then the jumps, loops and conditions, and last the commands that set program state. Some numbers
 * also get a decoder, registered beside the handler.
 */
#include "core/control/control_commands.h"

#include "core/interpreter/dispatch.h"
#include "core/traps/trap_commands.h"

namespace qv::core {

void registerControlCommands(Dispatch& d) {
    registerTrapCommands(d);
    d.registerCommand(22, r_goto);
    d.registerCommand(21, r_gosub);
    // The decoder goes under the number of its command, here 21 for both r_gosub and decode_gosub.
    // Changing one number means changing the other.
    d.registerDecoder(21, decode_gosub);
    d.registerCommand(124, r_goto_line);
    d.registerCommand(150, r_gosub_line);
    d.registerCommand(151, r_get_lbl);
    d.registerCommand(30, r_on_goto_sub);
    d.registerCommand(32, r_retrn);
    d.registerDecoder(32, decode_retrn);
    d.registerCommand(59, r_if);
    d.registerDecoder(59, decode_if);
    d.registerCommand(66, r_abs_jmp);
    d.registerCommand(69, r_abs_direct_jmp);
    d.registerDecoder(69, decode_direct_jump);
    d.registerCommand(67, r_while);
    d.registerDecoder(67, decode_while);
    d.registerCommand(70, r_loop_if);
    d.registerDecoder(70, decode_loop_if);
    d.registerCommand(71, r_exit_if);
    d.registerCommand(72, r_for_next);
    d.registerDecoder(72, decode_for_next);
    d.registerCommand(220, r_do_next);
    d.registerCommand(68, r_select);
    d.registerCommand(147, r_case);
    d.registerCommand(192, r_start_brace);
    d.registerCommand(193, r_stop_brace);
    d.registerCommand(18, r_ptr);
    d.registerCommand(43, r_comp_code);
    d.registerCommand(159, r_kbd_up_dn);
    d.registerCommand(52, r_sort);

    // The handlers from here on act on the current program through PrgData and do nothing when it
    // is null.
    d.registerCommand(107, r_clr_err);
    d.registerCommand(142, r_print_all);
    d.registerCommand(143, r_no_redisplay_scr);
    d.registerCommand(161, r_no_vld_msg);
    d.registerCommand(162, r_autoenter);
    d.registerCommand(186, r_autonew);
    d.registerCommand(144, r_auto_inc);
    d.registerCommand(163, r_auto_dec);
    d.registerCommand(156, r_list_exit);
    d.registerCommand(160, r_no_restart_list);
    d.registerCommand(133, r_wrap_fld);
    d.registerCommand(134, r_rewrap_fld);
}

}  // namespace qv::core
