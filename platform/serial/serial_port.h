#pragma once
// One serial line through termios: raw mode, the line settings given, non-blocking reads of
// what has arrived (binary bytes whole, NULs included). Closing releases the device, so it
// can be opened again.

#include "platform/result.h"

#include <string>
#include <string_view>

namespace qv::platform {

struct SerialSettings {
    int baud = 9600;
    int dataBits = 8;       // 5..8
    char parity = 'N';      // N O E M S
    int stopBits = 1;       // 1 or 2
    bool hardwareFlow = false;
    bool softwareFlow = false;
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    Result<void> open(const std::string& device, const SerialSettings& settings);
    bool isOpen() const { return fd_ >= 0; }
    void close();
    // What has arrived, at most maxBytes.
    Result<std::string> read(std::size_t maxBytes);
    Result<void> write(std::string_view bytes);
    void flush(bool input, bool output);

private:
    int fd_ = -1;
};

}  // namespace qv::platform
