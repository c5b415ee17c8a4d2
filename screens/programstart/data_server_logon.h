#pragma once
// Start-up's server logon for an installation whose keyed files live on a database server:
// whether there is a server to log onto, and the connection made with the logon's values (from
// the settings, the parent's parameter string or the logon form).

#include "core/startup/startup_pieces.h"

namespace qv::ui {

void installDataServerLogon(core::StartUpPieces& pieces);

}  // namespace qv::ui
