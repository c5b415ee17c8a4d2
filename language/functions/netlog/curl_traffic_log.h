#pragma once
// Sends the protocol lines of a libcurl transfer (commands and replies, not the data) to a
// traffic log while the log is active, credentials hidden.

#include <curl/curl.h>

namespace qv::core {
class FileLogger;
}

namespace qv::lang {

void logTrafficTo(CURL* curl, core::FileLogger& log);

}  // namespace qv::lang
