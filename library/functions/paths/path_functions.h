#pragma once
// File names and dialogs, file digests, the machine's address, network paths and ISO time
// stamps.

#include <optional>
#include <string>
#include <string_view>

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerPathFunctions(core::Dispatch& tables);

// Lower-case hexadecimal digest of a file: type 0 SHA-1, 1 HMAC-MD5, 2 HMAC-SHA-1 (the
// HMACs with an empty key). nullopt when the file cannot be read or the type is unknown.
std::optional<std::string> fileDigest(const std::string& hostPath, int type);

// The first IPv4 address of an interface that is up, preferring one that is not loopback;
// nullopt when the network stack reports none.
std::optional<std::string> localIpAddress();

}  // namespace qv::lang
