/*
 * Opens a serial device, sets its line through termios and moves raw bytes over one non-blocking
 * descriptor. fd_ is the only state: it is -1 while closed, and open() stores a descriptor only
 * after every setting has been accepted. Reading takes what is there and returns, while writing
 * stays until all bytes are handed over. Failures come back as a Result with the system's error
 * text.
 */
#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::platform {
namespace {

// B0 serves as the mark for an unlisted rate. It must not reach the line, where termios takes it
// as a request to hang up.
speed_t speedOf(int baud) {
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

// Reads errno, so it has to be called before close() or anything else that may change it.
std::string why(const char* what, const std::string& device) {
    return std::string(what) + " " + device + ": " + std::strerror(errno);
}

}  // namespace

SerialPort::~SerialPort() { close(); }

Result<void> SerialPort::open(const std::string& device, const SerialSettings& s) {
    // The former line is released first, so a failed open() leaves the port closed, even for a bad
    // baud rate.
    close();
    const speed_t speed = speedOf(s.baud);
    if (speed == B0) return fail("The baud rate " + std::to_string(s.baud) + " is not supported");
    // O_NONBLOCK also keeps the open from waiting for a carrier, and O_NOCTTY keeps the line from
    // becoming the controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(why("Unable to open", device));
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        const std::string e = why("Not a serial line:", device);
        ::close(fd);
        return fail(e);
    }
    // Comes before the other settings because it clears parity and IXON and selects 8 bits, which
    // would undo them.
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // The bits left from the line's former user are cleared, as the cases below only add bits.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    switch (s.parity) {
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'E': t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    if (s.hardwareFlow) t.c_cflag |= CRTSCTS;
    if (s.softwareFlow) t.c_iflag |= IXON | IXOFF;
    // CREAD turns the receiver on; CLOCAL ignores the modem control lines, so a missing carrier
    // does not matter.
    t.c_cflag |= CREAD | CLOCAL;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        const std::string e = why("Unable to set the line of", device);
        ::close(fd);
        return fail(e);
    }
    fd_ = fd;
    return {};
}

void SerialPort::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Result<std::string> SerialPort::read(std::size_t maxBytes) {
    if (fd_ < 0) return fail("The port is not open");
    std::string out;
    char buf[4096];
    while (out.size() < maxBytes) {
        // With maxBytes 5000 the first read asks for 4096 bytes and, if they all come, the next
        // for 904.
        const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, maxBytes - out.size()));
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return fail(std::string("Read failed: ") + std::strerror(errno));
        // Nothing more is waiting. That is a success, so an idle line gives an empty string.
        break;
    }
    return out;
}

Result<void> SerialPort::write(std::string_view bytes) {
    if (fd_ < 0) return fail("The port is not open");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            // A write may take only part: if 60 of 100 bytes are taken, the next round offers the
            // last 40.
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            // The output buffer is full; waiting for it to be sent avoids spinning on the
            // non-blocking descriptor.
            if (errno == EAGAIN) tcdrain(fd_);
        } else {
            return fail(std::string("Write failed: ") + std::strerror(errno));
        }
    }
    return {};
}

void SerialPort::flush(bool input, bool output) {
    // Discards bytes received but not read, or written but not sent. It does not wait for them.
    if (fd_ < 0) return;
    if (input && output) tcflush(fd_, TCIOFLUSH);
    else if (input) tcflush(fd_, TCIFLUSH);
    else if (output) tcflush(fd_, TCOFLUSH);
}

}  // namespace qv::platform
