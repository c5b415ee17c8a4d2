#pragma once
// Mail messages as the EMAIL function builds and reads them. Texts are CP1252 on our side;
// on the wire headers and bodies are UTF-8 (bodies quoted-printable), attachments base64.

#include "platform/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qv::lang::mail {

struct Mailbox {
    std::string address;
    std::string name;  // may be empty
};

struct Draft {
    Mailbox from;
    std::vector<Mailbox> to, cc, bcc;
    std::string replyTo;   // "Name <address>" or an address
    std::string subject;
    std::vector<std::string> body;  // lines
    bool html = false;
    std::vector<std::filesystem::path> attachments;
};

// The message in its transfer form (CR LF lines), ready for SMTP. Bcc is not written.
platform::Result<std::string> buildMessage(const Draft& draft);

struct Attachment {
    std::string name;   // as the message names it: outside data, never a path as it stands
    std::string bytes;
};

struct Received {
    std::string from;     // "Name <address>"
    std::string subject;
    std::string date;     // the platform's short date; empty when the message has none
    std::vector<std::string> body;  // lines of the first text part
    std::vector<Attachment> attachments;
};

// Parses a message (headers only is fine for the header fields).
platform::Result<Received> parseMessage(std::string_view bytes);

}  // namespace qv::lang::mail
