/*
 * Binds command numbers to the handlers of the file commands. The dispatch tables passed in
 * receive one entry per number, and no number repeats here, so a new command needs one that is
 * still free. Handlers that open, find, save or manage files come first, followed by those that
 * walk, relate or scan records.
 */
#include "library/filecmds/file_commands.h"

namespace qv::data {

void registerFileCommands(core::Dispatch& tables) {
    tables.registerCommand(6, r_clrbuf);
    tables.registerCommand(8, r_close_file);
    tables.registerCommand(12, r_del_rec);
    tables.registerCommand(19, r_find_rec_old);
    tables.registerCommand(20, r_search_key);
    tables.registerCommand(24, r_create_file);
    tables.registerCommand(26, r_find_rec);
    tables.registerCommand(31, r_open_old);
    tables.registerCommand(49, r_save_rec);
    tables.registerCommand(54, r_transaction);
    tables.registerCommand(56, r_unlock_all);
    tables.registerCommand(64, r_open);
    tables.registerCommand(89, r_owner);
    tables.registerCommand(92, r_get_set_rec_num);
    tables.registerCommand(98, r_f_read);
    tables.registerCommand(99, r_f_write);
    tables.registerCommand(116, r_set_active);
    tables.registerCommand(125, r_delete_file);
    tables.registerCommand(126, r_rename_file);
    tables.registerCommand(131, r_reset_file);
    tables.registerCommand(140, r_ifdup);
    tables.registerCommand(141, r_ifna);
    tables.registerCommand(152, r_chg_dpath);
    tables.registerCommand(223, r_set_cb_active);
    tables.registerCommand(9, r_rda);
    tables.registerCommand(13, r_wrta);
    tables.registerCommand(85, r_repl);
    tables.registerCommand(90, r_dall);
    // r_rel edits the relation table that ReadRelatedFiles consults after a find.
    tables.registerCommand(93, r_rel);
    tables.registerCommand(137, r_scan);
    tables.registerCommand(138, r_set_scan_flg);
    tables.registerCommand(185, r_start_scan);
}

}  // namespace qv::data
