#pragma once
// The user-command call, TRACE, and the commands the run time accepts and ignores.
// Registered before every other family, so that a family that brings its own handler for
// one of these numbers replaces the one here.

namespace qv::core {
class Dispatch;
}

namespace qv::ui {

void r_user_cmd();    // a user-defined command's call, 75
void r_trace_cmd();   // TRACE     154
void r_email_trace(); // EMAILTRACE 231
void r_ftp_trace();   // FTPTRACE  232
void r_ignored();     // NOP and the accepted-and-ignored commands

void registerRunCommands(core::Dispatch& tables);

}  // namespace qv::ui
