/*
 * Carries out FTP transfers, listings and commands over one libcurl handle per client. connect
 * logs in before it returns, so a client exists only once the server has accepted the log-in. An
 * operation that goes to the server clears the handle's options with reset, sets its own and calls
 * perform, which turns curl's code into a message. The working directory is kept in cwd and put
 * into each URL built from a relative name. The operations share the handle and the error buffer,
 * so one client must not be used by two threads at once.
 */
#include "library/functions/ftp/ftp_client.h"

#include "core/trace/file_logger.h"
#include "language/functions/netlog/curl_traffic_log.h"

#include <curl/curl.h>
#include <fnmatch.h>

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace qv::lang::ftp {

bool FtpLogon::tlsRequired() const {
    // An anonymous log-in's password is an e-mail address by custom, not a secret.
    const bool anonymous = user == "anonymous" || user == "ftp";
    // requireTls wins over everything else. Otherwise a named user with a password needs TLS
    // unless allowPlainPasswords is set, and an anonymous log-in or an empty password does not.
    return requireTls || (!anonymous && !password.empty() && !allowPlainPasswords);
}


// Named, not file-local: FtpClient::Impl holds a handle with it.
struct FtpCurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

namespace {

using platform::fail;

struct SlistFree {
    void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

// curl takes a return value other than the number of bytes offered as an error and stops the
// transfer.
size_t toString(char* p, size_t s, size_t n, void* u) {
    static_cast<std::string*>(u)->append(p, s * n);
    return s * n;
}
// fwrite counts whole items, so the product is the bytes written. A full disk gives a smaller
// number, and curl ends the transfer with a write error.
size_t toFile(char* p, size_t s, size_t n, void* u) { return std::fwrite(p, s, n, static_cast<FILE*>(u)) * s; }
// A result of 0 tells curl that the upload is complete.
size_t fromFile(char* p, size_t s, size_t n, void* u) { return std::fread(p, s, n, static_cast<FILE*>(u)) * s; }

// A remote path as a URL path: each component escaped.
std::string escapePath(CURL* c, const std::string& path) {
    // Split at the slashes so that they stay separators while the rest is escaped: "a b/c#d"
    // becomes "a%20b/c%23d".
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        char* e = curl_easy_escape(c, part.c_str(), static_cast<int>(part.size()));
        out += e ? e : "";
        // The escaped text belongs to curl and has to go back through curl_free, which also
        // accepts null.
        curl_free(e);
        if (end < path.size()) out += '/';
        start = end + 1;
    }
    return out;
}

}  // namespace

struct FtpClient::Impl {
    FtpLogon logon;
    std::unique_ptr<CURL, FtpCurlFree> curl;
    std::string cwd;  // relative to the log-in directory, "/"-separated, ending in "/" unless empty
    // curl writes its message here during a transfer, so the buffer must stay at the same address
    // while the handle uses it. Impl lives on the heap, which keeps it in place.
    char error[CURL_ERROR_SIZE] = {};

    std::string url(const std::string& remote) const {
        std::string host = logon.host;
        // An IPv6 address needs brackets, or its colons would run into the port: ::1 becomes
        // [::1].
        if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
        std::string path;
        // A path in an FTP URL starts at the log-in directory, so the leading slash of an absolute
        // path has to be sent escaped: "/pub/a b" becomes "%2Fpub/a%20b". The working directory
        // plays no part then.
        if (!remote.empty() && remote.front() == '/') path = "%2F" + escapePath(curl.get(), remote.substr(1));
        else path = escapePath(curl.get(), cwd + remote);
        return fmt::format("ftp://{}:{}/{}", host, logon.port, path);
    }

    // Must come before an operation sets its own options, because it clears them all. Open
    // connections survive it, so the next operation can go on with the logged-in one.
    void reset() {
        CURL* c = curl.get();
        curl_easy_reset(c);
        // Keeps curl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
        curl_easy_setopt(c, CURLOPT_USERNAME, logon.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, logon.password.c_str());
        curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
        // In active mode the server connects back to this machine; "-" lets curl choose the local
        // address for that.
        if (!logon.passive) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
        // CURLUSESSL_ALL makes the operation fail when TLS cannot be had, while CURLUSESSL_TRY
        // carries on without it.
        if (logon.tlsRequired()) curl_easy_setopt(c, CURLOPT_USE_SSL, CURLUSESSL_ALL);
        else if (logon.tryTls) curl_easy_setopt(c, CURLOPT_USE_SSL, CURLUSESSL_TRY);
        if (!logon.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, logon.caFile.c_str());
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        logTrafficTo(c, core::ftpLog());
        // Emptied so that perform does not report the text of an earlier operation.
        error[0] = 0;
    }

    platform::Result<void> perform() {
        const CURLcode rc = curl_easy_perform(curl.get());
        if (rc == CURLE_OK) return {};
        // This message fits only when TLS was demanded for the password's sake. When the log-in
        // itself requires TLS, curl's own text is returned.
        if (rc == CURLE_USE_SSL_FAILED && !logon.requireTls)
            return fail("The server offers no TLS, so the password would travel in clear: not sent (\"Allow Plain "
                        "Passwords=1\" in the FTP settings permits it)");
        return fail(*error ? fmt::format("{} ({})", error, curl_easy_strerror(rc)) : std::string(curl_easy_strerror(rc)));
    }

    platform::Result<void> quote(const std::vector<std::string>& commands) {
        reset();
        curl_slist* list = nullptr;
        for (const auto& cmd : commands) list = curl_slist_append(list, cmd.c_str());
        // curl does not copy the list, so it has to live until perform has returned; owner frees
        // it after that.
        std::unique_ptr<curl_slist, SlistFree> owner(list);
        // curl copies text options, so the temporary string may end with this statement.
        curl_easy_setopt(curl.get(), CURLOPT_URL, url("").c_str());
        // With no body requested, the operation consists of the commands and moves no file data.
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_QUOTE, owner.get());
        return perform();
    }
};

FtpClient::FtpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FtpClient::~FtpClient() = default;

platform::Result<std::unique_ptr<FtpClient>> FtpClient::connect(const FtpLogon& logon) {
    static std::once_flag once;
    // The global start-up must run once, before any handle is made, even when several threads
    // connect at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto impl = std::make_unique<Impl>();
    impl->logon = logon;
    impl->curl.reset(curl_easy_init());
    if (!impl->curl) return fail("The FTP client could not be started");
    impl->reset();
    curl_easy_setopt(impl->curl.get(), CURLOPT_URL, impl->url("").c_str());
    // A request without a body is enough to make curl connect and log in, so a wrong host or
    // password shows here and not at the first transfer.
    curl_easy_setopt(impl->curl.get(), CURLOPT_NOBODY, 1L);
    if (auto r = impl->perform(); !r) return fail(r.error());
    return std::unique_ptr<FtpClient>(new FtpClient(std::move(impl)));
}

// The local file is opened first, so an unreadable one is reported before the server is contacted.
// It is read as binary in both modes; with ascii, curl is asked for a text transfer.
platform::Result<void> FtpClient::put(const std::string& localFile, const std::string& remote, bool ascii) {
    std::unique_ptr<FILE, FileClose> f(std::fopen(localFile.c_str(), "rb"));
    if (!f) return fail(fmt::format("The file {} cannot be read", localFile));
    impl_->reset();
    CURL* c = impl_->curl.get();
    curl_easy_setopt(c, CURLOPT_URL, impl_->url(remote).c_str());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, fromFile);
    curl_easy_setopt(c, CURLOPT_READDATA, f.get());
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    return impl_->perform();
}

platform::Result<std::int64_t> FtpClient::size(const std::string& remote) {
    impl_->reset();
    CURL* c = impl_->curl.get();
    curl_easy_setopt(c, CURLOPT_URL, impl_->url(remote).c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    if (auto r = impl_->perform(); !r) return fail(r.error());
    // curl also reports -1 when the server gave no length, so a negative value is an error and not
    // a size.
    curl_off_t len = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    if (len < 0) return fail(fmt::format("The server gave no size for {}", remote));
    return static_cast<std::int64_t>(len);
}

platform::Result<void> FtpClient::get(const std::string& remote, const std::string& localFile, bool ascii, bool resume) {
    std::error_code ec;
    // Resuming without a local file gives 0 and so starts from the beginning.
    const auto have = resume && std::filesystem::exists(localFile, ec) ? std::filesystem::file_size(localFile, ec) : 0;
    // A fresh download goes beside the file and replaces it only when complete.
    const std::string target = resume ? localFile : localFile + ".part";
    // Append mode puts the new bytes behind those already there: with 500 of 2000 bytes on disk,
    // curl starts at 500 and adds 1500. A resumed file is kept after a failure, so a later call
    // can go on from it.
    std::unique_ptr<FILE, FileClose> f(std::fopen(target.c_str(), resume ? "ab" : "wb"));
    if (!f) return fail(fmt::format("The file {} cannot be written", localFile));
    impl_->reset();
    CURL* c = impl_->curl.get();
    curl_easy_setopt(c, CURLOPT_URL, impl_->url(remote).c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, toFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, f.get());
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    if (have > 0) curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(have));
    auto r = impl_->perform();
    // release takes the file from its owner, which would otherwise close it twice. The result
    // counts, since buffered bytes may reach the disk only now, and the file must be closed before
    // it is renamed.
    const bool closed = std::fclose(f.release()) == 0;
    if (!resume) {
        if (r && closed) std::filesystem::rename(target, localFile, ec);
        if (!r || !closed || ec) std::filesystem::remove(target, ec);
    }
    if (!r) return r;
    if (!closed) return fail(fmt::format("The file {} could not be written", localFile));
    return {};
}

platform::Result<void> FtpClient::changeDir(const std::string& dir) {
    if (dir.empty()) return fail("No directory was named");
    std::string next = dir;
    if (!next.empty() && next.back() != '/') next += '/';
    const std::string previous = impl_->cwd;
    // Set before the check because list builds its URL from cwd; a failure puts the previous
    // directory back. From "pub/", the name "new" gives "pub/new/", while "/etc" gives "/etc/".
    impl_->cwd = next.front() == '/' ? next : previous + next;
    // The server must know the directory: list it.
    auto r = list("");
    if (!r) {
        impl_->cwd = previous;
        return fail(r.error());
    }
    return {};
}

platform::Result<void> FtpClient::upDir() {
    std::string& cwd = impl_->cwd;
    if (cwd.empty()) return impl_->quote({"CDUP"});
    // The closing slash goes first, so the search finds the one before it: "pub/new/" becomes
    // "pub/", and "pub/" becomes empty, the log-in directory.
    cwd.pop_back();
    const auto slash = cwd.find_last_of('/');
    cwd = slash == std::string::npos ? std::string{} : cwd.substr(0, slash + 1);
    return {};
}

platform::Result<void> FtpClient::command(const std::string& ftpCommand) { return impl_->quote({ftpCommand}); }

platform::Result<void> FtpClient::rename(const std::string& from, const std::string& to) {
    // RNTO has to follow RNFR directly on the same connection, so both go out in one list.
    return impl_->quote({"RNFR " + from, "RNTO " + to});
}

platform::Result<std::vector<std::string>> FtpClient::list(const std::string& pattern) {
    impl_->reset();
    CURL* c = impl_->curl.get();
    std::string body;
    curl_easy_setopt(c, CURLOPT_URL, impl_->url("").c_str());
    // Asks for bare names, one to a line, which is the form listedNames reads. The pattern is not
    // sent; the whole directory comes back and is filtered here.
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, toString);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    if (auto r = impl_->perform(); !r) return fail(r.error());
    return listedNames(body, pattern);
}

std::vector<std::string> listedNames(std::string_view listing, const std::string& pattern) {
    // "*.*" stands for every name, even one without a dot, which fnmatch alone would reject.
    const bool all = pattern.empty() || pattern == "*.*" || pattern == "*";
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        // A last line without a line end still counts as a name.
        if (end == std::string_view::npos) end = listing.size();
        std::string name(listing.substr(start, end - start));
        if (!name.empty() && name.back() == '\r') name.pop_back();
        // Moved on before the test for an empty name, or an empty line would hold the loop in
        // place for ever.
        start = end + 1;
        if (name.empty()) continue;
        if (all || fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
    }
    return names;
}

}  // namespace qv::lang::ftp
