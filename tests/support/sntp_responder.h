#pragma once
// A time server on loopback that answers one SNTP request with a fixed time.

#include <cstdint>
#include <thread>

namespace qv::test {

class SntpResponder {
public:
    // seconds: the answer's transmit time, seconds since 1900 (half a second is added).
    explicit SntpResponder(std::uint32_t seconds);
    ~SntpResponder();
    SntpResponder(const SntpResponder&) = delete;
    SntpResponder& operator=(const SntpResponder&) = delete;

    std::uint16_t port = 0;

private:
    int fd_ = -1;
    std::thread thread_;
};

}  // namespace qv::test
