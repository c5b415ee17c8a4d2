/*
 * Fetches a document through libcurl and cuts the inner HTML of its body out of a page.
 * fetchWebPage takes the library's entry points from curlCalls, which loads them once for the
 * whole process, and has collect gather the response into one string. bodyInnerHtml works on text
 * alone, so it needs neither the library nor a fetch before it.
 */
#include "library/functions/objects/web_page.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace qv::lang {

namespace {

// libcurl is loaded with the first page asked for: a run that fetches none never maps it.
struct CurlCalls {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
};

// The initialiser of a local static runs once even when several threads call, so curl_global_init
// comes before any handle is made. A failure is kept too: later calls get null without another
// dlopen.
const CurlCalls* curlCalls() {
    static const CurlCalls* loaded = [] () -> const CurlCalls* {
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        static CurlCalls c;
        c.globalInit = reinterpret_cast<decltype(c.globalInit)>(::dlsym(lib, "curl_global_init"));
        c.init = reinterpret_cast<decltype(c.init)>(::dlsym(lib, "curl_easy_init"));
        c.setopt = reinterpret_cast<decltype(c.setopt)>(::dlsym(lib, "curl_easy_setopt"));
        c.perform = reinterpret_cast<decltype(c.perform)>(::dlsym(lib, "curl_easy_perform"));
        c.cleanup = reinterpret_cast<decltype(c.cleanup)>(::dlsym(lib, "curl_easy_cleanup"));
        if (!c.globalInit || !c.init || !c.setopt || !c.perform || !c.cleanup) return nullptr;
        c.globalInit(CURL_GLOBAL_DEFAULT);
        return &c;
    }();
    return loaded;
}

// libcurl treats a return value other than the size it delivered as a write error and stops. One
// document can arrive in many pieces, so each is appended.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The position returned counts from the start of text, and a start past the end is cut back to the
// text's size.
std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from = 0) {
    const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                                what.begin(), what.end(), [](char a, char b) {
                                    return std::tolower(static_cast<unsigned char>(a)) ==
                                           std::tolower(static_cast<unsigned char>(b));
                                });
    return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

}  // namespace

std::optional<std::string> fetchWebPage(const std::string& url) {
    const CurlCalls* c = curlCalls();
    if (!c || url.empty()) return std::nullopt;
    CURL* raw = c->init();
    if (!raw) return std::nullopt;
    const auto cleanup = c->cleanup;
    std::unique_ptr<CURL, decltype(cleanup)> curl(raw, cleanup);
    std::string body;
    c->setopt(curl.get(), CURLOPT_URL, url.c_str());
    // A page is what a browser would show: web and file addresses only, redirects followed.
    c->setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https,file");
    c->setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c->setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    c->setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
    // Without this an error page sent with status 400 or above would count as the document.
    c->setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    c->setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
    c->setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    c->setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    c->setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    c->setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    if (c->perform(curl.get()) != CURLE_OK) return std::nullopt;
    return body;
}

std::string bodyInnerHtml(std::string_view html) {
    std::size_t start = findNoCase(html, "<body");
    if (start == std::string_view::npos) return std::string(html);
    start = html.find('>', start);
    if (start == std::string_view::npos) return {};
    ++start;
    std::size_t end = std::string_view::npos;
    // The last end tag wins, so an earlier one inside a script does not cut the body short. In
    // "<body>a</body>b</body>" start is 6 and end is 15, which gives "a</body>b".
    for (std::size_t at = findNoCase(html, "</body", start); at != std::string_view::npos;
         at = findNoCase(html, "</body", at + 1))
        end = at;
    return std::string(html.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

}  // namespace qv::lang
