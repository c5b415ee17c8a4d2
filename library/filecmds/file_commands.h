#pragma once
// The file commands: parameterless handlers that read their operands from the current
// program's spec line and work on the process's database-file object (Btrv).

#include "core/interpreter/dispatch.h"

namespace qv::data {

void registerFileCommands(core::Dispatch& tables);

void r_clrbuf();
void r_close_file();
void r_del_rec();
void r_find_rec_old();
void r_search_key();
void r_create_file();
void r_find_rec();
void r_open_old();
void r_save_rec();
void r_transaction();
void r_unlock_all();
void r_open();
void r_owner();
void r_get_set_rec_num();
void r_f_read();
void r_f_write();
void r_set_active();
void r_delete_file();
void r_rename_file();
void r_reset_file();
void r_ifdup();
void r_ifna();
void r_chg_dpath();
void r_set_cb_active();
// Walks over record ranges and relations.
void r_rda();
void r_wrta();
void r_repl();
void r_dall();
void r_rel();
void r_scan();
void r_start_scan();
void r_set_scan_flg();

}  // namespace qv::data
