/*
 * Answers a single UDP request on loopback from a background thread. The constructor binds the
 * socket and publishes the port before the thread starts, so a client can send as soon as the
 * object exists; the destructor closes the socket and joins the thread.
 */
#include "tests/support/sntp_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::test {

SntpResponder::SntpResponder(std::uint32_t seconds) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The port was left at zero, so the system picked a free one; it has to be asked for.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this, seconds] {
        unsigned char req[48];
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        if (::recvfrom(fd_, req, sizeof req, 0, reinterpret_cast<sockaddr*>(&from), &fl) != 48) return;
        unsigned char reply[48] = {};
        reply[0] = 0x24;   // version 4, server
        reply[1] = 1;
        // Big-endian, as the protocol wants: 0x01020304 goes out as 01 02 03 04.
        for (int i = 0; i < 4; ++i) reply[40 + i] = static_cast<unsigned char>(seconds >> (24 - 8 * i));
        reply[44] = 0x80;  // half a second
        ::sendto(fd_, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), fl);
    });
}

SntpResponder::~SntpResponder() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Destroying a thread that is still joinable would terminate the program.
    if (thread_.joinable()) thread_.join();
}

}  // namespace qv::test
