// Any bytes as a server's name listing (NLST), read with each pattern the get-all action is
// given; the first byte picks the pattern. Every name is one non-empty line without its LF
// or CR LF; matching all gives every such line; and the get-all step's check lets through only
// a plain name that is the name itself.
#include "language/functions/attachments/attachment_names.h"
#include "library/functions/ftp/ftp_client.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string patterns[] = {"*.*", "", "*", "*.TXT", "ORD??.DAT", "[A-C]*", "*.", "\\*"};
    if (size == 0) return 0;
    const std::string& pattern = patterns[data[0] % (sizeof patterns / sizeof patterns[0])];
    const std::string_view listing(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto names = qv::lang::ftp::listedNames(listing, pattern);

    std::size_t lines = 0;
    for (std::size_t start = 0; start < listing.size();) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) end = listing.size();
        const std::size_t length = end - start - (end > start && listing[end - 1] == '\r' ? 1 : 0);
        if (length > 0) ++lines;
        start = end + 1;
    }
    const bool all = pattern.empty() || pattern == "*.*" || pattern == "*";
    if (names.size() > lines || (all && names.size() != lines)) std::abort();
    for (const auto& name : names) {
        if (name.empty() || name.find('\n') != std::string::npos) std::abort();
        const auto safe = qv::lang::mail::safeAttachmentName(name);
        if (safe && *safe == name && (name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos))
            std::abort();
    }
    return 0;
}
