/*
 * Talks to mail servers through libcurl: a POP3 session that reuses one handle for all its
 * requests, and an SMTP send that makes a handle for the one message. Both set up their handle
 * with commonOptions, which also decides how strictly TLS is demanded, and both turn failures into
 * text with curlError. A session starts in open, which signs on before it returns, so its other
 * methods can rely on a working handle. They all go through Impl::request, which sets the address,
 * command and body handling anew for each call and collects the reply.
 */
#include "library/functions/email/mail_transport.h"

#include "core/trace/file_logger.h"
#include "language/functions/netlog/curl_traffic_log.h"

#include <curl/curl.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace qv::lang::mail {
namespace {

using platform::fail;

// curl_global_init has to come before the first handle and once is enough, so open and sendMail
// both call this and the flag lets one call through.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl may deliver a reply in several pieces, so each is appended. Returning a count other than
// the one given would make it abort the transfer.
size_t collect(char* ptr, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(ptr, size * n);
    return size * n;
}

// How far the message has been sent. It points to the caller's text without copying it, so that
// text has to outlive the transfer.
struct Upload {
    const std::string* text;
    std::size_t done = 0;
};

// Hands out the next piece, no larger than libcurl's buffer. A message of 10000 bytes and room for
// 4096 gives 4096, 4096, 1808 and then 0, which tells libcurl that the message is complete.
size_t feed(char* ptr, size_t size, size_t n, void* user) {
    auto* u = static_cast<Upload*>(user);
    const std::size_t room = size * n;
    const std::size_t len = std::min(room, u->text->size() - u->done);
    std::memcpy(ptr, u->text->data() + u->done, len);
    u->done += len;
    return len;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlPtr = std::unique_ptr<CURL, CurlFree>;

struct SlistFree {
    void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};

std::string url(const char* scheme, const MailServer& s, std::string_view path) {
    std::string host = s.host;
    // An IPv6 literal needs its brackets in a URL.
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    return s.port > 0 ? fmt::format("{}://{}:{}/{}", scheme, host, s.port, path)
                      : fmt::format("{}://{}/{}", scheme, host, path);
}

// A password raises the demand for TLS even when the settings do not ask for it, unless plain
// passwords are allowed. Without a password, TLS is used if offered and the connection goes on if
// not.
bool tlsRequired(const MailServer& s) { return s.requireTls || (!s.password.empty() && !s.allowPlainPasswords); }

void commonOptions(CURL* c, const MailServer& s, bool implicitTls) {
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, s.timeoutSeconds);
    // This limit covers one whole transfer, connecting included, and starts afresh with each
    // request; it does not limit how long a session stays open.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, s.timeoutSeconds);
    if (!implicitTls) curl_easy_setopt(c, CURLOPT_USE_SSL, tlsRequired(s) ? CURLUSESSL_ALL : CURLUSESSL_TRY);
    if (!s.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s.caFile.c_str());
    if (!s.user.empty()) curl_easy_setopt(c, CURLOPT_USERNAME, s.user.c_str());
    if (!s.password.empty()) curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.c_str());
    logTrafficTo(c, core::emailLog());
}

std::string curlError(CURLcode rc, const char* detail, const MailServer& s) {
    // With requireTls off, TLS is demanded for the password's sake alone (see tlsRequired), so
    // this text fits. With requireTls on, the user asked for TLS and gets libcurl's own message
    // below.
    if (rc == CURLE_USE_SSL_FAILED && !s.requireTls)
        return "The server offers no TLS, so the password would travel in clear: not sent (\"Allow Plain "
               "Passwords=1\" in the e-mail settings permits it)";
    return detail && *detail ? fmt::format("{} ({})", detail, curl_easy_strerror(rc)) : std::string(curl_easy_strerror(rc));
}

}  // namespace

struct Pop3Session::Impl {
    MailServer server;
    CurlPtr curl;
    char error[CURL_ERROR_SIZE] = {};

    bool implicitTls() const { return server.port == 995; }
    const char* scheme() const { return implicitTls() ? "pop3s" : "pop3"; }

    platform::Result<std::string> request(std::string_view path, const char* custom, bool noBody) {
        CURL* c = curl.get();
        std::string body;
        // libcurl copies string options, so the temporary URL may vanish after this line. The
        // address of body, set below, is kept as a pointer and holds for this request.
        curl_easy_setopt(c, CURLOPT_URL, url(scheme(), server, path).c_str());
        // The handle remembers its options, so all of them are set on every call. Null restores
        // the default command; if it were skipped, a "DELE" left by markDeleted would turn the
        // next retrieve into a deletion.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, custom);
        curl_easy_setopt(c, CURLOPT_NOBODY, noBody ? 1L : 0L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        // Emptied so that a failure without detail cannot show the text of an earlier one.
        error[0] = 0;
        const CURLcode rc = curl_easy_perform(c);
        if (rc != CURLE_OK) return fail(curlError(rc, error, server));
        return body;
    }
};

// "1 1200\r\n2 340\r\n" gives 2. Status lines and the closing dot start with no digit and are
// passed over; an empty listing gives 0.
int countListedMessages(std::string_view listing) {
    int n = 0;
    for (std::size_t pos = 0; pos < listing.size();) {
        std::size_t end = listing.find('\n', pos);
        if (end == std::string_view::npos) end = listing.size();
        if (end > pos && std::isdigit(static_cast<unsigned char>(listing[pos]))) ++n;
        pos = end + 1;
    }
    return n;
}

Pop3Session::Pop3Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because Impl must be a complete type for its deletion. Deleting it cleans up the
// curl handle, which closes the kept connection.
Pop3Session::~Pop3Session() = default;

platform::Result<std::unique_ptr<Pop3Session>> Pop3Session::open(const MailServer& server) {
    initCurl();
    auto impl = std::make_unique<Impl>();
    impl->server = server;
    impl->curl.reset(curl_easy_init());
    if (!impl->curl) return fail("The mail client could not be started");
    commonOptions(impl->curl.get(), server, impl->implicitTls());
    // The buffer lives inside Impl on the heap, so its address stays good when ownership moves to
    // the session below.
    curl_easy_setopt(impl->curl.get(), CURLOPT_ERRORBUFFER, impl->error);
    // Signing on is a NOOP: it connects and logs in, and the connection stays for the calls after it.
    auto r = impl->request("", "NOOP", true);
    if (!r) return fail(r.error());
    return std::unique_ptr<Pop3Session>(new Pop3Session(std::move(impl)));
}

// With no path and no command of its own, the request is a LIST. POP3 leaves messages marked
// deleted out of it but does not renumber the others: after deleting 2 of 3 messages' middle one,
// this gives 2 while number 3 is still valid.
platform::Result<int> Pop3Session::count() {
    auto r = impl_->request("", nullptr, false);
    if (!r) return fail(r.error());
    return countListedMessages(*r);
}

platform::Result<std::string> Pop3Session::headers(int n) {
    // The number is part of the command here, because with an empty path libcurl sends the custom
    // text as it stands. In markDeleted the number is the path and libcurl appends it to "DELE".
    const std::string top = fmt::format("TOP {} 0", n);
    return impl_->request("", top.c_str(), false);
}

platform::Result<std::string> Pop3Session::retrieve(int n) {
    return impl_->request(std::to_string(n), nullptr, false);
}

platform::Result<void> Pop3Session::markDeleted(int n) {
    // DELE answers with a single status line, so the request is made without a body; otherwise
    // libcurl would wait for more lines.
    auto r = impl_->request(std::to_string(n), "DELE", true);
    if (!r) return fail(r.error());
    return {};
}

platform::Result<void> sendMail(const MailServer& server, const std::string& fromAddress,
                                const std::vector<std::string>& recipients, const std::string& message) {
    initCurl();
    CurlPtr curl(curl_easy_init());
    if (!curl) return fail("The mail client could not be started");
    CURL* c = curl.get();
    const bool implicitTls = server.port == 465;
    commonOptions(c, server, implicitTls);
    // Holds the sign-on to the LOGIN mechanism instead of letting libcurl choose among those the
    // server offers.
    if (!server.password.empty()) curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    curl_easy_setopt(c, CURLOPT_URL, url(implicitTls ? "smtps" : "smtp", server, "").c_str());
    const std::string from = "<" + fromAddress + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_slist* list = nullptr;
    // These are the envelope's recipients and they alone decide who gets the message. Its To and
    // Cc headers are not consulted, so blind-copy addresses must be in this list too.
    for (const auto& r : recipients) list = curl_slist_append(list, ("<" + r + ">").c_str());
    std::unique_ptr<curl_slist, SlistFree> rcpt(list);
    // libcurl keeps the pointer to this list and does not copy it, so rcpt has to live until the
    // transfer is over.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    Upload up{&message};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, feed);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    // Upload mode makes libcurl send the message text, pulling it through feed.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) return fail(curlError(rc, error, server));
    return {};
}

}  // namespace qv::lang::mail
