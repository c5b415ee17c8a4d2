/*
 * Asks a time server once over UDP and stores the reply as both universal and local time. GetTOD
 * resolves the name, sends one 48-byte request, waits up to timeout for one datagram and checks it
 * before it sets a field, so a failed call leaves the earlier time in place. GetDateTime only
 * formats what the last successful call stored.
 */
#include "platform/desktop/remote_time.h"

#include <cstring>
#include <ctime>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::platform {

namespace {
constexpr std::uint64_t kNtpToUnix = 2208988800ull;   // seconds from 1900 to 1970

// Widened before the shift, as a high byte of 128 or more would not fit in an int.
std::uint32_t be32At(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
}  // namespace

int TNTRemoteDateTime::GetTOD(const std::string& server) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (server.empty() || ::getaddrinfo(server.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return kTimeNoServer;
    // Stays for a failed socket, connect or send and for a timeout. Once poll reports something, a
    // failed or short recv counts as a bad answer instead.
    int status = kTimeNoAnswer;
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    // On a UDP socket connect sends nothing: it fixes the peer, so that send needs no address and
    // datagrams from elsewhere are not delivered.
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
        unsigned char packet[48] = {};
        packet[0] = 0x23;   // version 4, client
        if (::send(fd, packet, sizeof packet, 0) == static_cast<ssize_t>(sizeof packet)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(timeout.count())) > 0) {
                unsigned char reply[68];
                const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
                const int mode = n >= 48 ? (reply[0] & 7) : 0;
                // The server's transmit time: whole seconds at byte 40, the fraction at byte 44.
                const std::uint32_t seconds = n >= 48 ? be32At(reply + 40) : 0;
                if (n < 48 || (mode != 4 && mode != 5) || seconds == 0) {
                    status = kTimeBadAnswer;
                } else {
                    const std::uint32_t fraction = be32At(reply + 44);
                    Elapsed = static_cast<std::int64_t>(seconds) - static_cast<std::int64_t>(kNtpToUnix);
                    // The fraction counts 1/2^32 seconds: 0x80000000 * 1000 >> 32 is 500. The
                    // product needs 64 bits, and the result is at most 999.
                    MSecs = static_cast<int>((static_cast<std::uint64_t>(fraction) * 1000) >> 32);
                    const std::time_t t = static_cast<std::time_t>(Elapsed);
                    std::tm utc{};
                    ::gmtime_r(&t, &utc);
                    Hours = utc.tm_hour;
                    Mins = utc.tm_min;
                    Secs = utc.tm_sec;
                    Hunds = MSecs / 10;
                    TInterval = 310;
                    Day = utc.tm_mday;
                    Month = utc.tm_mon + 1;
                    Year = utc.tm_year + 1900;
                    Weekday = utc.tm_wday;
                    std::tm local{};
                    ::localtime_r(&t, &local);
                    // tm_gmtoff is seconds east of universal time, so the sign turns: 19800
                    // (+05:30) gives -330.
                    TimeZone = static_cast<int>(-local.tm_gmtoff / 60);
                    LocalHour = local.tm_hour;
                    LocalMin = local.tm_min;
                    LocalYear = local.tm_year + 1900;
                    LocalMonth = local.tm_mon + 1;
                    LocalDay = local.tm_mday;
                    status = 0;
                }
            }
        }
    }
    if (fd >= 0) ::close(fd);
    ::freeaddrinfo(found);
    return status;
}

std::string TNTRemoteDateTime::GetDateTime() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", LocalMonth, LocalDay, LocalYear, LocalHour,
                  LocalMin, Secs);
    return buf;
}

}  // namespace qv::platform
