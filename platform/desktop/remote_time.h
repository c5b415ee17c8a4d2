#pragma once
// A server's time of day (`TNTRemoteDateTime`), asked over SNTP (UDP port 123) with a
// bounded wait. The server answers in universal time; the local values are taken with this
// machine's real offset from it at that moment (half-hour zones included), the day wrapping
// with it.

#include <chrono>
#include <cstdint>
#include <string>

namespace qv::platform {

class TNTRemoteDateTime {
public:
    // 0 when the server answered; else a nonzero status (its time is then not changed).
    int GetTOD(const std::string& server);
    // The stored local date and time as text: "MM/DD/YYYY HH:MM:SS".
    std::string GetDateTime() const;

    std::uint16_t port = 123;
    std::chrono::milliseconds timeout{3000};

    // Universal time as the server reported it.
    std::int64_t Elapsed = 0;     // seconds since 1970-01-01
    int MSecs = 0, Hours = 0, Mins = 0, Secs = 0, Hunds = 0, TInterval = 0;
    int Day = 0, Month = 0, Year = 0, Weekday = 0;   // Weekday 0 = Sunday
    int TimeZone = 0;             // minutes this machine is behind universal time
    // Local time.
    int LocalHour = 0, LocalMin = 0, LocalYear = 0, LocalMonth = 0, LocalDay = 0;
};

// Status values of GetTOD.
inline constexpr int kTimeNoServer = 53, kTimeNoAnswer = 121, kTimeBadAnswer = 1;

}  // namespace qv::platform
