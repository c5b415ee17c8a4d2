// Any bytes as what a POP3 server sends: a message (RETR) or its headers (TOP), read as the
// EMAIL function reads them, and a LIST reply counted. A message is read or refused with a
// reason; read, no body line holds a line feed, and every attachment name is refused or
// cut to a plain file name. The count is never more than the reply's lines.
#include "language/functions/attachments/attachment_names.h"
#include "library/functions/email/mail_message.h"
#include "library/functions/email/mail_transport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::lang::mail;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const int listed = countListedMessages(bytes);
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    if (listed < 0 || static_cast<std::size_t>(listed) > lines) std::abort();

    const auto m = parseMessage(bytes);
    if (!m) {
        if (m.error().empty()) std::abort();
        return 0;
    }
    for (const auto& line : m->body)
        if (line.find('\n') != std::string::npos) std::abort();
    for (const auto& a : m->attachments) {
        const auto name = safeAttachmentName(a.name);
        if (!name) continue;
        if (name->empty() || *name == "." || *name == ".." || name->find_first_of("/\\:") != std::string::npos)
            std::abort();
        for (const unsigned char c : *name)
            if (c < 0x20 || c == 0x7F) std::abort();
    }
    return 0;
}
