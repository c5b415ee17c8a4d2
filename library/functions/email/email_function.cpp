/*
 * Gives programs one function, 244, that reads mail over POP3 and sends it over SMTP.
 * rf_email_rtns switches on the action number in operand 1; the reading actions work on one
 * session kept in a shared EmailState, so signing on (0) has to come before them. Retrieving a
 * message (3) stores it for the body (4) and attachment (5) actions, and counting (7) sets the
 * limit for deleting (8). Sending (9) needs no session: it turns a list of lines with section
 * markers into a draft. Lists travel through screen objects named by operands 2 and 3.
 */
#include "library/functions/email/email_function.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/services/screen_services.h"
#include "core/startup/run_time_settings.h"
#include "core/trace/file_logger.h"
#include "core/trace/trace_log.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/attachments/attachment_names.h"
#include "library/functions/email/mail_message.h"
#include "library/functions/email/mail_transport.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/codepage/codepage.h"

#include <fmt/format.h>

#include <filesystem>
#include <memory>

namespace qv::lang {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotSignedOn =
    "You have not signed on to your email account.  Please do that first and try again.";
constexpr std::string_view kNoPop3Settings =
    "You have not created the EMail settings in your Setup Program.  Please do so now and try again.";
constexpr std::string_view kNoSmtpSettings =
    "You have not created the e-mail settings in your setup program.  Please do so now and try again.";

// One instance is shared by all calls. pop3 is set exactly while signed on, message is the last
// one retrieved and parsed, and DelMesHldr is the highest number markDeleted accepts.
struct EmailState {
    std::unique_ptr<mail::Pop3Session> pop3;
    std::optional<mail::Received> message;
    std::int32_t DelMesHldr = 0;
};

EmailState& state() {
    static EmailState s;
    return s;
}

// A failure the program sees only as its result still reaches the logs.
void logFailure(std::string_view what, std::string_view message) {
    const std::string line = fmt::format("Error: {}: {}", what, message);
    if (core::emailLog().active()) core::emailLog().log(line);
    core::traceLog().writeLine(" *** EMAIL *** " + line);
}

std::string trimmed(std::string s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

std::string upper(std::string_view s) { return platform::cp1252ToUpper(s); }

bool noServer(const std::string& server) {
    const std::string t = trimmed(server);
    return t.empty() || upper(t) == "NONE";
}

// "host:port". The digits after the colon are read whole, so every port can be named (a
// count of four would turn 25000 into 2500). None, or more than a port can be: the protocol's
// own port.
void splitPort(std::string& server, int& port) {
    const auto colon = server.find(':');
    // No colon leaves the caller's port alone: SmtpPort in send, 0 in signOn.
    if (colon == std::string::npos) return;
    const std::string digits = server.substr(colon + 1);
    server = server.substr(0, colon);
    int p = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        p = p * 10 + (c - '0');
        // Tested after each digit, so p cannot overflow however many digits follow; 70000 ends as
        // 0.
        if (p > 65535) {
            p = 0;
            break;
        }
    }
    port = p;
}

// An operand that is given replaces the setting even when it is blank; only an omitted one uses
// the fallback.
std::string operandOr(const TFuncOps& fo, std::size_t k, const std::string& fallback) {
    return opGiven(fo, k) ? trimmed(opString(fo, k)) : fallback;
}

mail::MailServer serverFor(std::string host, int port, std::string user, std::string password) {
    const auto& s = core::runTimeSettings();
    mail::MailServer m;
    m.host = std::move(host);
    m.port = port;
    m.user = std::move(user);
    m.password = std::move(password);
    m.requireTls = s.MailRequireTls;
    m.allowPlainPasswords = s.MailAllowPlainPasswords;
    m.caFile = s.MailCaFile;
    m.timeoutSeconds = s.EmailTimeOut > 0 ? s.EmailTimeOut : 60;
    return m;
}

bool signedOn() { return static_cast<bool>(state().pop3); }

struct TargetList {
    std::string object, property;
};

std::optional<TargetList> targetList(const TFuncOps& fo) {
    TargetList t{trimmed(opString(fo, 2)), trimmed(opString(fo, 3))};
    // Reading the object's strings serves as a test that the list can be reached; nullopt makes
    // the callers stop before any mail traffic.
    if (!core::screenServices().GetObjectStrings(t.object, t.property)) return std::nullopt;
    return t;
}

void setList(const TargetList& t, const std::vector<std::string>& lines) {
    core::screenServices().SetObjectStrings(t.object, t.property, lines);
}

bool signOn(const TFuncOps& fo) {
    const auto& s = core::runTimeSettings();
    std::string server = operandOr(fo, 5, s.POP3Server);
    if (noServer(server)) {
        core::DoWarnErrDirect(kNoPop3Settings);
        return false;
    }
    int port = 0;
    splitPort(server, port);
    // The password operand, unlike the user name, is passed on untrimmed, since blanks may belong
    // to it.
    auto session = mail::Pop3Session::open(
        serverFor(server, port, operandOr(fo, 7, s.POP3UserName), opGiven(fo, 6) ? opString(fo, 6) : s.POP3Pswd.reveal()));
    // The old session ends whether or not the new one opened, so a failed sign on leaves the
    // program signed off.
    state().pop3.reset();
    if (!session) {
        logFailure("sign on", session.error());
        return false;
    }
    state().pop3 = std::move(*session);
    return true;
}

// Dereferences the session without a test, so callers check signedOn() first.
std::optional<int> mailboxCount() {
    auto n = state().pop3->count();
    if (!n) {
        logFailure("count", n.error());
        return std::nullopt;
    }
    return *n;
}

// Actions 2 and 10: the headers of every message, three lines each or one.
void listHeaders(TFuncOps& fo, bool oneLine) {
    const auto list = targetList(fo);
    if (!list) {
        SaveInt(0, fo.RecvFld);
        return;
    }
    // Emptied at once so that old headers do not stay in the list when there is no session.
    setList(*list, {});
    if (!signedOn()) return;
    const auto count = mailboxCount();
    std::vector<std::string> lines;
    for (int n = 1; count && n <= *count; ++n) {
        auto raw = state().pop3->headers(n);
        if (!raw) {
            logFailure("headers", raw.error());
            break;
        }
        auto h = mail::parseMessage(*raw);
        // A message that cannot be parsed is passed over, while a failed fetch above ends the
        // listing.
        if (!h) continue;
        if (oneLine) {
            lines.push_back("From: " + h->from + " Subj: " + h->subject + " Date: " + h->date);
        } else {
            lines.push_back(h->from);
            lines.push_back(h->subject);
            lines.push_back(h->date);
        }
    }
    setList(*list, lines);
    // The result counts the messages in the mailbox, not the lines: 4 messages listed in the
    // three-line form give 12 lines and the result 4.
    SaveInt(static_cast<std::uint16_t>(count.value_or(0)), fo.RecvFld);
}

bool retrieve(std::int32_t n) {
    if (!signedOn()) return false;
    const auto count = mailboxCount();
    if (!count || n < 1 || n > *count) return false;
    auto raw = state().pop3->retrieve(n);
    if (!raw) {
        logFailure("retrieve", raw.error());
        return false;
    }
    auto m = mail::parseMessage(*raw);
    if (!m) {
        logFailure("retrieve", m.error());
        return false;
    }
    // Stored only after a successful parse, so a failed retrieve keeps the earlier message for
    // actions 4 and 5.
    state().message = std::move(*m);
    return true;
}

void bodyLines(TFuncOps& fo) {
    const auto list = targetList(fo);
    if (!list) {
        SaveInt(0, fo.RecvFld);
        return;
    }
    std::vector<std::string> lines;
    if (signedOn() && state().message) lines = state().message->body;
    setList(*list, lines);
    SaveInt(static_cast<std::uint16_t>(lines.size()), fo.RecvFld);
}

void saveAttachments(TFuncOps& fo) {
    const auto list = targetList(fo);
    if (!list) {
        SaveInt(0, fo.RecvFld);
        return;
    }
    std::vector<std::string> names;
    if (signedOn() && state().message) {
        auto dir = data::dataPathResolver().resolve(opString(fo, 4));
        if (!dir) {
            logFailure("attachments", dir.error());
        } else {
            for (const auto& a : state().message->attachments) {
                // The list gets the name that saveAttachment returns. A failure is logged and the
                // remaining attachments are still tried.
                auto saved = mail::saveAttachment(*dir, a.name, a.bytes);
                if (saved) names.push_back(*saved);
                else logFailure("attachments", saved.error());
            }
        }
    }
    setList(*list, names);
    SaveInt(static_cast<std::uint16_t>(names.size()), fo.RecvFld);
}

std::int32_t countMessages() {
    if (!signedOn()) return 0;
    const auto n = mailboxCount();
    // markDeleted compares against this value, so a program has to count before it can delete;
    // while it is 0, every number is refused.
    state().DelMesHldr = n.value_or(0);
    return state().DelMesHldr;
}

bool markDeleted(std::int32_t n) {
    if (!signedOn() || n < 1 || n > state().DelMesHldr) return false;
    auto r = state().pop3->markDeleted(n);
    if (!r) logFailure("delete", r.error());
    return r.ok();
}

// Splits at the first comma: "addr, Sales, East" gives the address addr and the name "Sales,
// East". Without a comma the whole line is the address.
mail::Mailbox mailbox(const std::string& line) {
    const auto comma = line.find(',');
    if (comma == std::string::npos) return {trimmed(line), {}};
    return {trimmed(line.substr(0, comma)), trimmed(line.substr(comma + 1))};
}

bool send(const TFuncOps& fo) {
    const auto& s = core::runTimeSettings();
    int port = s.SmtpPort;
    std::string server = s.SMTPServer;
    if (opGiven(fo, 5)) {
        server = trimmed(opString(fo, 5));
        // A blank operand falls back to the configured server and port; a port is split off only
        // from a server named in the operand.
        if (server.empty()) server = s.SMTPServer;
        else splitPort(server, port);
    }
    const std::string password = opGiven(fo, 6) ? opString(fo, 6) : s.SMTPPswd.reveal();
    const std::string user = operandOr(fo, 7, s.SMTPUserName);
    const std::string address = operandOr(fo, 8, s.EmailAddress);
    const std::string name = operandOr(fo, 9, s.EmailName);
    if (noServer(server)) {
        core::DoWarnErrDirect(kNoSmtpSettings);
        return false;
    }
    const auto list = targetList(fo);
    if (!list) return false;
    const auto lines = core::screenServices().GetObjectStrings(list->object, list->property);
    if (!lines || lines->empty()) return false;

    mail::Draft d;
    d.from = {address, name};
    const std::string senderText = !name.empty() && !address.empty() ? name + " <" + address + ">" : address;
    // section carries over from line to line: a marker line switches it, and the lines that follow
    // belong to it until the next marker. Lines before the first marker are ignored.
    enum class Section { None, To, Cc, Bcc, Subject, Body, Attachments, ReplyTo } section = Section::None;
    for (const auto& raw : *lines) {
        // Case does not matter, but raw is not trimmed, so a marker has to be the whole line; \to
        // with a trailing blank is ordinary text.
        const std::string key = upper(raw);
        if (key == "\\TO") { section = Section::To; continue; }
        if (key == "\\CC") { section = Section::Cc; continue; }
        if (key == "\\BCC") { section = Section::Bcc; continue; }
        if (key == "\\SUBJECT") { section = Section::Subject; continue; }
        if (key == "\\BODY") { section = Section::Body; continue; }
        if (key == "\\ATTACHMENTS") { section = Section::Attachments; continue; }
        if (key == "\\REPLYTO") { section = Section::ReplyTo; continue; }
        const bool empty = trimmed(raw).empty();
        switch (section) {
        case Section::None: break;
        case Section::To: if (!empty) d.to.push_back(mailbox(raw)); break;
        case Section::Cc: if (!empty) d.cc.push_back(mailbox(raw)); break;
        case Section::Bcc: if (!empty) d.bcc.push_back(mailbox(raw)); break;
        // Several lines are not joined: the last non-blank one becomes the subject.
        case Section::Subject: if (!empty) d.subject = raw; break;
        case Section::ReplyTo: if (!empty) d.replyTo = trimmed(raw); break;
        case Section::Body:
            // Blank lines are kept here, unlike in the other sections, and the characters </
            // anywhere in a line mark the whole body as HTML.
            d.body.push_back(raw);
            if (raw.find("</") != std::string::npos) d.html = true;
            break;
        case Section::Attachments: {
            if (empty) break;
            auto file = data::dataPathResolver().resolve(trimmed(raw));
            std::error_code ec;
            if (file && fs::is_regular_file(*file, ec)) {
                d.attachments.push_back(*file);
            } else {
                core::DoWarnErrDirect("The file: " + raw + " cannot be found and will not be attached to this message.");
            }
            break;
        }
        }
    }
    // Without a reply address in the list, replies go to the sender, written as name plus address
    // when both are set and as the address alone otherwise.
    if (d.replyTo.empty()) d.replyTo = senderText;
    std::vector<std::string> recipients;
    for (const auto* group : {&d.to, &d.cc, &d.bcc})
        for (const auto& b : *group) recipients.push_back(b.address);
    auto message = mail::buildMessage(d);
    if (!message) {
        logFailure("send", message.error());
        return false;
    }
    auto sent = mail::sendMail(serverFor(server, port, user, password), address, recipients, *message);
    if (!sent) logFailure("send", sent.error());
    return sent.ok();
}

void rf_email_rtns(TFuncOps& fo) {
    clearNumFld();
    // Operand 2 changes meaning with the action: a message number for 3 and 8, the screen object's
    // name for the list actions. Numbers without a case store no result.
    switch (opInt(fo, 1)) {
    case 0: SaveLogical(signOn(fo), fo.RecvFld); break;
    case 1:
        if (!signedOn()) {
            core::DoWarnErrDirect(kNotSignedOn);
            SaveLogical(false, fo.RecvFld);
            break;
        }
        state().pop3.reset();  // QUIT: the server now deletes what was marked
        SaveLogical(!signedOn(), fo.RecvFld);
        break;
    case 2: listHeaders(fo, false); break;
    case 3: SaveLogical(retrieve(opInt(fo, 2)), fo.RecvFld); break;
    case 4: bodyLines(fo); break;
    case 5: saveAttachments(fo); break;
    case 7: SaveInt(static_cast<std::uint16_t>(countMessages()), fo.RecvFld); break;
    case 8: SaveLogical(markDeleted(opInt(fo, 2)), fo.RecvFld); break;
    case 9: SaveLogical(send(fo), fo.RecvFld); break;
    case 10: listHeaders(fo, true); break;
    default: break;
    }
}

}  // namespace

void registerEmailFunction(core::Dispatch& tables) { tables.registerFunction(244, rf_email_rtns); }

// Returns the state to signed off. Dropping the session ends it as action 1 does, so messages
// marked for deletion go at that point.
void resetEmailState() {
    state().pop3.reset();
    state().message.reset();
    state().DelMesHldr = 0;
}

}  // namespace qv::lang

// C linkage keeps the symbol name unmangled, so it can be found by its plain name.
extern "C" void qv7_mail_functions(qv::core::Dispatch& tables) { qv::lang::registerEmailFunction(tables); }
