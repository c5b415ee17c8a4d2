/*
 * Connects command numbers to the functions that run them, in the dispatch tables passed in.
 * Commands 15, 41 and 95 get a decoder besides their plain handler; the others have the handler
 * alone.
 */
#include "core/interpreter/dispatch.h"
#include "language/fieldcmds/field_commands.h"

namespace qv::lang {

void registerFieldCommands(core::Dispatch& tables) {
    tables.registerCommand(15, r_equal);
    // The decoder is registered under the same number as r_equal, so the two entries must be
    // changed together; the same holds for 41 and 95.
    tables.registerDecoder(15, decode_equal);
    tables.registerCommand(17, r_fill_fld);
    tables.registerCommand(25, r_update_array);
    tables.registerCommand(29, r_move_data);
    tables.registerCommand(41, r_inc_fld);
    tables.registerDecoder(41, decode_inc);
    tables.registerCommand(95, r_dec_fld);
    tables.registerDecoder(95, decode_dec);
    tables.registerCommand(42, r_stuff);
    tables.registerCommand(44, r_redefine);
    tables.registerCommand(82, r_add_fld);
    tables.registerCommand(109, r_alloc_fld);
    tables.registerCommand(97, r_dealloc_fld);
    tables.registerCommand(65, r_rmv_array);
    tables.registerCommand(100, r_insert);
    tables.registerCommand(123, r_del_chrs);
    tables.registerCommand(135, r_upcase_fld);
    tables.registerCommand(183, r_justify_fld);
    tables.registerCommand(139, r_trim);
    tables.registerCommand(127, r_get_set_date);
    tables.registerCommand(128, r_get_set_time);
}

}  // namespace qv::lang
