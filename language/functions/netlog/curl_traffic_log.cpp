/*
 * Splits the header text libcurl reports during a transfer into lines and writes the non-empty
 * ones to a file log: logTrafficTo installs logLines, which libcurl then calls as it works.
 */
#include "language/functions/netlog/curl_traffic_log.h"

#include "core/trace/file_logger.h"
#include "core/trace/protocol_line.h"

#include <string>
#include <string_view>

namespace qv::lang {
namespace {

int logLines(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
    auto& log = *static_cast<core::FileLogger*>(user);
    if (!log.active()) return 0;
    std::string_view all(data, size);
    while (!all.empty()) {
        const std::size_t end = all.find('\n');
        // Without a newline end is npos and substr takes the rest, so an unfinished last line is
        // logged too.
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view{} : all.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const bool out = type == CURLINFO_HEADER_OUT;
        log.log(std::string(out ? "Sent: " : "Recv: ") + core::protocolLogLine(line, out));
    }
    return 0;
}

}  // namespace

void logTrafficTo(CURL* curl, core::FileLogger& log) {
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, logLines);
    // The handle keeps this bare pointer, so log must outlive its transfers.
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &log);
}

}  // namespace qv::lang
