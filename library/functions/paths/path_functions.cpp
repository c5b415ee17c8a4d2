/*
 * Gives programs their functions for file names, file dialogs, digests, the local address and time
 * stamps. A handler reads its operands by position and puts its answer in the field fo.RecvFld;
 * input it cannot use mostly gives an empty text, though rf_hash and rf_get_ip can return with no
 * result stored. fileDigest and localIpAddress do the work behind those two and know nothing of
 * the interpreter, so other code can call them directly.
 */
#include "library/functions/paths/path_functions.h"

#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/date_time.h"
#include "language/values/number_text.h"
#include "platform/desktop/remote_time.h"
#include "platform/host.h"
#include "platform/paths/windows_name.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace qv::lang {

namespace {

void saveText(const std::string& s, std::int32_t recv) { SaveAlpha(s, s.size(), recv); }

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// An empty name and a name the resolver cannot place both give nullopt, so callers have one case
// to test.
std::optional<std::filesystem::path> hostPath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto r = data::dataPathResolver().resolve(name);
    if (!r) return std::nullopt;
    return *r;
}

std::string hex(const std::uint8_t* p, std::size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

// Action 0 stores the digest as text, action 1 stores whether it equals operand 4. That comparison
// is exact and fileDigest writes lower-case hex, so an upper-case digest in operand 4 does not
// match.
void rf_hash(TFuncOps& fo) {
    const std::int32_t action = opInt(fo, 2);
    const std::int32_t type = opInt(fo, 3);
    const auto path = hostPath(trimmedRight(opText(fo, 1)));
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec) || action < 0 || type < 0 || action > 1) return;
    const auto digest = fileDigest(path->string(), type);
    // A type above 2 passes the check before this and fails inside fileDigest: action 0 then
    // stores "Hash error" and action 1 stores false.
    if (action == 0) return saveText(digest.value_or("Hash error"), fo.RecvFld);
    SaveLogical(digest && *digest == opText(fo, 4), fo.RecvFld);
}

void rf_get_file(TFuncOps& fo) {
    const std::string ext = trimmedRight(opText(fo, 1));
    std::string dir = trimmedRight(opText(fo, 2));
    std::string caption = trimmedRight(opText(fo, 3));
    std::string filter = trimmedRight(opText(fo, 4));
    if (caption.empty()) caption = "Select file";
    // A filter is a label and a pattern with a bar between them: the extension "txt" gives "File
    // Type: txt|*.txt".
    if (filter.empty())
        filter = !ext.empty() && ext != "*" && ext != "*.*" ? "File Type: " + ext + "|*." + ext : "All Files (*.*)|*.*";
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    platform::FileDialogRequest request;
    request.caption = caption;
    request.initialDirectory = dir;
    request.filter = filter;
    request.save = opBool(fo, 5);
    const auto chosen = platform::host().fileDialog(request);
    saveText(chosen.value_or(std::string{}), fo.RecvFld);
}

void rf_parsefile(TFuncOps& fo) {
    const auto parts = platform::splitWindowsName(trimmedRight(opText(fo, 1)));
    switch (opInt(fo, 2)) {
    case 1: return saveText(parts.directory, fo.RecvFld);
    case 2: return saveText(parts.stem, fo.RecvFld);
    case 3: return saveText(parts.extension, fo.RecvFld);
    default: return saveText({}, fo.RecvFld);
    }
}

// A separator is added only where the path does not end in one already.
void rf_make_path(TFuncOps& fo) {
    std::string path = trimmedRight(opTextNoTrim(fo, 1));
    std::int32_t length = opInt(fo, 2);
    // A path that already fills the given length exactly gets no separator, as there is no room
    // for one. Length 0 becomes one more than the path's size, so the room test passes: "C:\DATA"
    // has 7 characters and stays as it is with length 7, but gains a backslash with 0 or 8.
    if (length == 0) length = static_cast<std::int32_t>(path.size()) + 1;
    if (!path.empty() && path.back() != '\\' && static_cast<std::int32_t>(path.size()) != length) path += '\\';
    saveText(path, fo.RecvFld);
}

void rf_get_ip(TFuncOps& fo) {
    if (const auto ip = localIpAddress()) saveText(*ip, fo.RecvFld);
}

// A local directory is its own network form: the path's directory with a trailing backslash.
void rf_get_unc_path(TFuncOps& fo) {
    std::string path = trimmedRight(opText(fo, 1));
    if (path.size() != 255 && (path.empty() || path.back() != '\\')) path += '\\';
    // The added "*.*" gives the split a file name to take off, so the last directory of the path
    // is not taken for one.
    saveText(platform::splitWindowsName(path + "*.*").directory, fo.RecvFld);
}

// The date in the user's date order and separator, then the time of day: an XML-schema
// date-time with the local offset.
void rf_IsoDateTime(TFuncOps& fo) {
    const std::string text = trimmedRight(opText(fo, 1));
    const auto blank = text.find(' ');
    const std::string datePart = text.substr(0, blank);
    std::string timePart = blank == std::string::npos ? std::string{} : std::string(trim(text.substr(blank + 1)));
    bool ok = true;
    // The date must have exactly 8 or 10 characters. A length of 9 sets dsize to 8 and a length of
    // 12 sets it to 10; neither equals the real size, so the check below turns both away.
    const std::int32_t dsize = datePart.size() >= 10 ? 10 : 8;
    const TQELDate d = CvtStrToDate(dsize, datePart, ok);
    if (datePart.size() != static_cast<std::size_t>(dsize) || d.empty() || CvtDateToInt(d) == 0) return saveText({}, fo.RecvFld);
    unsigned h = 0, m = 0, s = 0;
    if (!timePart.empty()) {
        int n = 0;
        // Hours and minutes are required once there is a time part; seconds may be missing and
        // stay 0, so "9:05" is printed as 09:05:00.
        if (std::sscanf(timePart.c_str(), "%2u:%2u:%2u%n", &h, &m, &s, &n) < 2 || h > 23 || m > 59 || s > 59)
            return saveText({}, fo.RecvFld);
    }
    std::tm tm{};
    tm.tm_year = d.Year - 1900;
    tm.tm_mon = d.Month - 1;
    tm.tm_mday = d.Day;
    tm.tm_hour = static_cast<int>(h);
    tm.tm_min = static_cast<int>(m);
    tm.tm_sec = static_cast<int>(s);
    tm.tm_isdst = -1;
    // Called for its effect on tm: with tm_isdst at -1 it finds out whether daylight saving
    // applies on that date and fills tm_gmtoff to match. The text is built from the parsed values
    // and not from tm, so a time that mktime shifts is still printed as given.
    std::mktime(&tm);
    // The offset in minutes, positive east of UTC. The sign is printed apart from the absolute
    // values: -12600 seconds give -210 minutes, printed as -03:30.
    const long off = tm.tm_gmtoff / 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u.000%c%02ld:%02ld", d.Year, d.Month, d.Day, h, m, s,
                  off < 0 ? '-' : '+', std::labs(off) / 60, std::labs(off) % 60);
    saveText(buf, fo.RecvFld);
}

}  // namespace

// The type picks which one of the three contexts is set up, fed and finished; the other two stay
// uninitialised and must not be touched.
std::optional<std::string> fileDigest(const std::string& hostPath, int type) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in || type < 0 || type > 2) return std::nullopt;
    sha1_ctx sha;
    hmac_md5_ctx hmd5;
    hmac_sha1_ctx hsha;
    if (type == 0) sha1_init(&sha);
    if (type == 1) hmac_md5_set_key(&hmd5, 0, reinterpret_cast<const std::uint8_t*>(""));
    if (type == 2) hmac_sha1_set_key(&hsha, 0, reinterpret_cast<const std::uint8_t*>(""));
    std::array<char, 65536> buf;
    // The last read usually comes up short and ends the loop, but gcount still tells how many
    // bytes it brought, so they are hashed first. An empty file makes one pass with 0 bytes and
    // gives the digest of no data.
    while (in) {
        in.read(buf.data(), buf.size());
        const auto n = static_cast<std::size_t>(in.gcount());
        const auto* p = reinterpret_cast<const std::uint8_t*>(buf.data());
        if (type == 0) sha1_update(&sha, n, p);
        if (type == 1) hmac_md5_update(&hmd5, n, p);
        if (type == 2) hmac_sha1_update(&hsha, n, p);
    }
    // Reaching the end of the file sets the fail bit as well, so only the bad bit tells a real
    // read error.
    if (in.bad()) return std::nullopt;
    // Room for the longer result: SHA-1 fills 20 bytes and gives 40 hex digits, MD5 fills 16 and
    // gives 32.
    std::array<std::uint8_t, 20> out{};
    if (type == 0) sha1_digest(&sha, SHA1_DIGEST_SIZE, out.data());
    if (type == 1) hmac_md5_digest(&hmd5, MD5_DIGEST_SIZE, out.data());
    if (type == 2) hmac_sha1_digest(&hsha, SHA1_DIGEST_SIZE, out.data());
    return hex(out.data(), type == 1 ? MD5_DIGEST_SIZE : SHA1_DIGEST_SIZE);
}

std::optional<std::string> localIpAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> loopback, found;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        if (a->ifa_flags & IFF_LOOPBACK) {
            if (!loopback) loopback = text;
        } else {
            found = text;
        }
    }
    freeifaddrs(list);
    return found ? found : loopback;
}

namespace {

// "SERVER", "\\SERVER" or "host:port" (a port other than the time service's own, for a
// server on a private port).
void rf_get_Server_DateTime(TFuncOps& fo) {
    std::string server = trimmedRight(opText(fo, 1));
    while (!server.empty() && server.front() == '\\') server.erase(0, 1);
    platform::TNTRemoteDateTime remote;
    // The tail counts as a port only when it is one to five digits. The difference includes the
    // colon, hence the 6, and this limit also keeps std::stoi within range.
    if (const auto colon = server.rfind(':'); colon != std::string::npos && colon + 1 < server.size() &&
                                               server.size() - colon <= 6 &&
                                               server.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        const int port = std::stoi(server.substr(colon + 1));
        // A number such as 99999 gets this far and is refused here; the server text then keeps its
        // colon and digits, and the port keeps its default.
        if (port > 0 && port < 65536) {
            remote.port = static_cast<std::uint16_t>(port);
            server.resize(colon);
        }
    }
    saveText(remote.GetTOD(server) == 0 ? remote.GetDateTime() : std::string{}, fo.RecvFld);
}

}  // namespace

void registerPathFunctions(core::Dispatch& tables) {
    tables.registerFunction(294, rf_get_Server_DateTime);
    tables.registerFunction(225, rf_get_file);
    tables.registerFunction(228, rf_parsefile);
    tables.registerFunction(230, rf_make_path);
    tables.registerFunction(281, rf_hash);
    tables.registerFunction(291, rf_get_ip);
    tables.registerFunction(292, rf_get_unc_path);
    tables.registerFunction(322, rf_IsoDateTime);
}

}  // namespace qv::lang
