/*
 * Runs a private cupsd in a temporary directory and reads back what its one queue printed. The
 * constructor writes the backend and the configuration, spawns the scheduler and polls its socket;
 * a missing binary, a failed spawn or a silent socket leaves its reason in failure_. printed()
 * lets the queue drain and then reads the file the backend appended to. The destructor uses pid_
 * to decide whether there is a process to stop.
 */
#include "tests/apps/printing/private_cupsd.h"

#include <cups/cups.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qv::test {

namespace fs = std::filesystem;

namespace {

bool connects(const fs::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string p = socketPath.string();
    // The path needs room for its terminating zero, which the zeroed struct supplies: with the 108
    // bytes Linux gives sun_path, 107 characters are the longest accepted.
    if (p.size() >= sizeof a.sun_path) {
        ::close(fd);
        return false;
    }
    std::copy(p.begin(), p.end(), a.sun_path);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Waits for a condition in short steps, at most `limit`.
template <typename F>
bool waitFor(F condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so it runs at least once even with a limit of
    // zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

PrivateCupsd::PrivateCupsd() {
    const fs::path d = dir_.path();
    socket_ = d / "cups.sock";
    output_ = d / "out" / "printed.prn";
    for (const char* sub : {"root", "cache", "spool", "state", "log", "out", "serverbin/backend"})
        fs::create_directories(d / sub);
    // The queue's backend appends each job's bytes to the output file; the scheduler's own
    // helpers are the installed ones.
    fs::create_directory_symlink("/usr/lib/cups/daemon", d / "serverbin/daemon");
    // Without arguments the backend lists its device. For a job, the sixth argument, if present,
    // names the file to print; otherwise the data comes on standard input. Splitting DEVICE_URI at
    // the first colon turns "qvfile:/tmp/x/out/printed.prn" into the output path.
    std::ofstream(d / "serverbin/backend/qvfile")
        << "#!/usr/bin/python3\nimport os, sys\n"
           "if len(sys.argv) == 1:\n    print('direct qvfile \"Unknown\" \"Test file\"')\n    sys.exit(0)\n"
           "src = open(sys.argv[6], 'rb') if len(sys.argv) > 6 else sys.stdin.buffer\n"
           "with open(os.environ['DEVICE_URI'].split(':', 1)[1], 'ab') as out:\n    out.write(src.read())\n";
    // The scheduler hands work to an unprivileged user when it runs as root.
    for (const auto& e : fs::recursive_directory_iterator(d))
        if (!e.is_symlink()) ::chmod(e.path().c_str(), 0777);
    ::chmod(d.c_str(), 0777);
    // A backend others may change is refused.
    for (const char* p : {"serverbin", "serverbin/backend", "serverbin/backend/qvfile"}) ::chmod((d / p).c_str(), 0755);
    const bool root = ::geteuid() == 0;
    std::ofstream(d / "root/cupsd.conf") << "Listen " << socket_.string() << "\n"
                                         << "LogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream files(d / "root/cups-files.conf");
    files << "FileDevice Yes\nServerRoot " << (d / "root").string() << "\nCacheDir " << (d / "cache").string()
          << "\nRequestRoot " << (d / "spool").string() << "\nStateDir " << (d / "state").string() << "\nTempDir "
          << (d / "spool").string() << "\nErrorLog " << (d / "log/error_log").string() << "\nAccessLog "
          << (d / "log/access_log").string() << "\nPageLog " << (d / "log/page_log").string() << "\nPrintcap "
          << (d / "state/printcap").string() << "\nServerBin " << (d / "serverbin").string()
          << "\nDataDir /usr/share/cups\n";
    if (root) files << "User lp\nGroup lp\nSystemGroup root\n";
    // The stream would otherwise stay open until the constructor ends, and cupsd could read a file
    // whose last lines are still buffered.
    files.close();
    std::ofstream(d / "root/printers.conf") << "<Printer RAWQ>\nDeviceURI qvfile:" << output_.string()
                                            << "\nState Idle\nAccepting Yes\nShared No\n</Printer>\n";
    const std::string c = (d / "root/cupsd.conf").string(), s = (d / "root/cups-files.conf").string();
    // With -f the scheduler stays in the foreground, so the spawned pid remains the one to signal
    // and wait for.
    std::vector<std::string> args{"/usr/sbin/cupsd", "-f", "-c", c, "-s", s};
    std::vector<char*> argv;
    // The pointers refer into the strings of args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::access("/usr/sbin/cupsd", X_OK) != 0) {
        failure_ = "cupsd is not installed";
        return;
    }
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        // A failed spawn leaves the pid unspecified; -1 keeps the destructor from signalling some
        // other process.
        pid_ = -1;
        failure_ = "cupsd could not be started";
        return;
    }
    // After a timeout pid_ stays set, so the destructor still stops the scheduler.
    if (!waitFor([&] { return connects(socket_); }, std::chrono::seconds(20))) {
        std::ifstream log(d / "log/error_log");
        failure_ = "cupsd did not answer on its socket: " +
                   std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
}

PrivateCupsd::~PrivateCupsd() {
    // kill() with 0 or -1 would reach a whole process group or more.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int st = 0;
    // WNOHANG gives 0 while the child runs and its pid once it is reaped. dir_ is destroyed after
    // this body, when the scheduler has ended.
    if (!waitFor([&] { return ::waitpid(pid_, &st, WNOHANG) == pid_; }, std::chrono::seconds(10))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
    }
}

std::string PrivateCupsd::printed() {
    cupsSetServer(socket_.c_str());
    waitFor(
        [&] {
            cups_job_t* jobs = nullptr;
            // An error gives -1, which counts as not finished and is tried again.
            const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "RAWQ", 0, CUPS_WHICHJOBS_ACTIVE);
            cupsFreeJobs(n, jobs);
            return n == 0;
        },
        std::chrono::seconds(20));
    cupsSetServer(nullptr);
    // The file is read even if the wait timed out. It is never truncated here, so a later call
    // returns earlier jobs' bytes too; a missing file gives an empty string.
    std::ifstream in(output_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qv::test
