#pragma once
// The function families whose client libraries a batch run seldom needs (SQL, mail, FTP,
// keys sent to other windows, QR images) are plug-ins of the run time. At its place in the
// order of families each registers entries that load its plug-in at the first call and pass
// the call on to the family's own handler; a program that links a family in registers its
// handlers as they are.

#include "platform/parts/plugin_part.h"

#include <cstdint>
#include <span>

namespace qv::core {
class Dispatch;
}

namespace qv::ui {

enum class ClientFamily { Sql, Mail, Ftp, Keys, QrCode };

inline constexpr ClientFamily kClientFamilies[] = {ClientFamily::Sql, ClientFamily::Mail, ClientFamily::Ftp,
                                                   ClientFamily::Keys, ClientFamily::QrCode};

// The function numbers the family registers; a test holds these to its own registrations.
std::span<const std::uint16_t> clientFamilyFunctions(ClientFamily family);
const platform::PluginPart& clientFamilyPart(ClientFamily family);

void registerClientFamily(core::Dispatch& tables, ClientFamily family);

}  // namespace qv::ui
