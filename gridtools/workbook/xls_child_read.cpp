#include "gridtools/workbook/xls_child_read.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace qv::ui::grid {
namespace {

constexpr rlim_t kReadSeconds = 120;

// The read goes back over the pipe as length-prefixed fields in the machine's own byte order
// (both ends are this program).
class Writer {
public:
    template <typename T>
    void put(T v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void put(const std::string& s) {
        put<std::uint64_t>(s.size());
        out += s;
    }
    std::string out;
};

class Reader {
public:
    explicit Reader(const std::string& in) : in_(in) {}
    template <typename T>
    bool get(T& v) {
        if (in_.size() - pos_ < sizeof v) return false;
        std::memcpy(&v, in_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return true;
    }
    bool get(std::string& s) {
        std::uint64_t n = 0;
        if (!get(n) || in_.size() - pos_ < n) return false;
        s.assign(in_, pos_, n);
        pos_ += n;
        return true;
    }
    bool atEnd() const { return pos_ == in_.size(); }

private:
    const std::string& in_;
    std::size_t pos_ = 0;
};

std::string encode(const WorkbookRead& read) {
    Writer w;
    w.put(read.error);
    w.put<std::uint64_t>(read.book.sheets.size());
    for (const Sheet& s : read.book.sheets) {
        w.put(s.name);
        w.put(s.rows);
        w.put(s.cols);
        w.put<std::uint64_t>(s.cells.size());
        for (const PlacedCell& c : s.cells) {
            w.put(c.row);
            w.put(c.col);
            w.put(static_cast<std::uint8_t>(c.cell.kind));
            w.put(c.cell.text);
            w.put(c.cell.number);
        }
    }
    return std::move(w.out);
}

bool decode(const std::string& bytes, WorkbookRead& read) {
    Reader r(bytes);
    std::uint64_t sheets = 0;
    if (!r.get(read.error) || !r.get(sheets)) return false;
    for (std::uint64_t i = 0; i < sheets; ++i) {
        Sheet s;
        std::uint64_t cells = 0;
        if (!r.get(s.name) || !r.get(s.rows) || !r.get(s.cols) || !r.get(cells)) return false;
        for (std::uint64_t k = 0; k < cells; ++k) {
            PlacedCell c;
            std::uint8_t kind = 0;
            if (!r.get(c.row) || !r.get(c.col) || !r.get(kind) || !r.get(c.cell.text) || !r.get(c.cell.number))
                return false;
            if (kind > static_cast<std::uint8_t>(CellKind::Error)) return false;
            c.cell.kind = static_cast<CellKind>(kind);
            s.cells.push_back(std::move(c));
        }
        read.book.sheets.push_back(std::move(s));
    }
    return r.atEnd();
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string readAll(int fd) {
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

WorkbookRead failed(const std::string& why) {
    WorkbookRead out;
    out.error = why;
    return out;
}

}  // namespace

WorkbookRead readXlsInChild(const std::filesystem::path& file) {
    int fds[2];
    if (::pipe(fds) != 0) return failed(std::string("cannot start the .xls reader: ") + std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return failed(std::string("cannot start the .xls reader: ") + std::strerror(errno));
    }
    if (pid == 0) {
        ::close(fds[0]);
        // A damaged size can make the library lay out a vast sheet; a whole legal sheet reads in
        // seconds, so a read still going after this much processor time is stopped.
        const rlimit cpu{kReadSeconds, kReadSeconds + 5};
        ::setrlimit(RLIMIT_CPU, &cpu);
        const bool sent = writeAll(fds[1], encode(readXls(file)));
        // _exit: the parent's exit handlers and buffers are not the child's to run.
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    const std::string bytes = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string damaged = "the file is not a readable .xls workbook (reading it ";
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return failed(damaged + "took longer than " + std::to_string(kReadSeconds) + " seconds)");
    if (WIFSIGNALED(status))
        return failed(damaged + "failed with signal " + std::to_string(WTERMSIG(status)) + ")");
    WorkbookRead out;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decode(bytes, out))
        return failed(damaged + "stopped before it was done)");
    return out;
}

}  // namespace qv::ui::grid
