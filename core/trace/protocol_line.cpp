/*
 * Masks credentials in outgoing lines by looking at the first word alone, upper-cased so that
 * "pass x" is caught like "PASS x".
 */
#include "core/trace/protocol_line.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qv::core {

std::string protocolLogLine(std::string_view line, bool outgoing) {
    if (!outgoing) return std::string(line);
    // The size must equal the number of entries: a larger one would leave empty entries, which
    // match an empty word and so show a line that begins with a blank.
    static constexpr std::array<std::string_view, 57> plain = {
        // SMTP and POP3
        "EHLO", "HELO", "MAIL", "RCPT", "DATA", "QUIT", "RSET", "NOOP", "STARTTLS", "VRFY", "USER", "STAT",
        "LIST", "RETR", "TOP", "DELE", "CAPA", "STLS", "UIDL", "LAST", "HELP", "EXPN", "BDAT", "TURN",
        // FTP
        "TYPE", "PASV", "EPSV", "PORT", "EPRT", "STOR", "APPE", "REST", "SIZE", "MDTM", "CWD", "CDUP", "PWD",
        "MKD", "RMD", "RNFR", "RNTO", "NLST", "MLSD", "MLST", "SYST", "FEAT", "OPTS", "PBSZ", "PROT", "ABOR",
        "ALLO", "MODE", "STRU", "SITE", "STOU", "XPWD", "CCC"};
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\r' || c == '\n') break;
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (word == "AUTH") {
        // "AUTH PLAIN <credentials>": the mechanism may show, what follows may not.
        const std::size_t sp1 = line.find(' ');
        // In "AUTH PLAIN abc" the spaces are at 4 and 10, so the first 10 characters stay, giving
        // "AUTH PLAIN <hidden>"; "AUTH PLAIN" alone has no second space and shows whole.
        const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
        return sp2 == std::string_view::npos ? std::string(line) : std::string(line.substr(0, sp2)) + " <hidden>";
    }
    if (word == "PASS" || word == "APOP" || word == "ACCT") return word + " <hidden>";
    if (std::find(plain.begin(), plain.end(), word) != plain.end()) return std::string(line);
    return "<hidden>";
}

}  // namespace qv::core
