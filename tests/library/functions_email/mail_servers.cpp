/*
 * Sets up and tears down a private SMTP and POP3 server pair around one temporary directory. The
 * constructor makes a certificate, the mailbox and a dovecot configuration, starts both processes
 * and waits until each is ready; a step that fails leaves its reason in error_ and returns early,
 * so the destructor has to cope with servers that were never started. Mail enters the mailbox
 * through the SMTP script or directly through deliver, and messages and clearMailbox work on the
 * same files that dovecot serves.
 */
#include "tests/library/functions_email/mail_servers.h"

#include "tests/library/functions_sql/mariadb_server.h"

#include "tests/support/program_run.h"

#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this variable; it hands the children this process's
// environment.
extern char** environ;

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Starts a program and returns its process id, or -1. A negative descriptor means the child
// inherits that stream. The arguments are taken by value because posix_spawn wants writable
// strings, and they must outlive the call. There is no PATH search, so the first argument has to
// be a full path.
pid_t spawnWith(std::vector<std::string> argv, int stdinFd, int stdoutFd) {
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdinFd, 0);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

bool canConnect(const std::string& host, int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// An address of 127.0.0.0/8 (all of it is loopback) that this pair of servers has to itself:
// other fixtures and suites running beside it can neither take its ports between the pick
// and the servers' binding nor hold its port 465.
std::string ownLoopbackAddress() {
    // Mixing in the process id keeps suites started together apart even if the random device were
    // to repeat itself.
    std::mt19937 gen(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> part(1, 254);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::string host = fmt::format("127.{}.{}.{}", part(gen), part(gen), part(gen));
        if (freeLoopbackPort(host) > 0) return host;
    }
    return "127.0.0.1";
}

}  // namespace

MailServers::MailServers() {
    const fs::path d = dir_.path();
    ::chmod(d.c_str(), 0755);  // the POP3 server's mail process reads the mailbox as its own user
    // Chosen before the certificate is made, because the certificate has to list this address for
    // clients to accept it.
    host_ = ownLoopbackAddress();
    // Self-signed, so the same cert.pem also serves as the CA file handed to clients. The key is
    // left without a passphrase since nobody is there to type one when the servers load it.
    auto cert = runProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
                            "-addext", "subjectAltName=IP:" + host_ + ",IP:127.0.0.1,DNS:localhost", "-days", "2", "-keyout",
                            (d / "key.pem").string(), "-out", (d / "cert.pem").string()},
                           d);
    if (cert.status != 0) {
        error_ = "openssl could not make a certificate: " + cert.err;
        return;
    }
    for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(maildir() / sub);
    // Dovecot's mail process moves messages from new to cur and deletes them under another user.
    // The modes are set after creation because the umask would otherwise cut them down.
    for (const fs::path& p : {d / "mail", d / "mail" / "alice", maildir() / "new", maildir() / "cur", maildir() / "tmp"})
        ::chmod(p.c_str(), 0777);
    fs::create_directories(d / "run");
    fs::create_directories(d / "state");
    dir_.write("passwd", std::string(popUser) + ":{PLAIN}" + popPassword + "::::::\n");
    pop3Port_ = freeLoopbackPort(host_);
    std::ostringstream conf;
    conf << "base_dir = " << (d / "run").string() << "\n"
         << "state_dir = " << (d / "state").string() << "\n"
         << "log_path = " << (d / "dovecot.log").string() << "\n"
         << "protocols = pop3\nlisten = " << host_ << "\nssl = yes\ndisable_plaintext_auth = no\n"
         << "ssl_cert = <" << (d / "cert.pem").string() << "\nssl_key = <" << (d / "key.pem").string() << "\n"
         << "auth_mechanisms = plain login\nfirst_valid_uid = 1\n"
         << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << (d / "passwd").string()
         << "\n}\n"
         << "userdb {\n  driver = static\n  args = uid=dovecot gid=dovecot home=" << (d / "mail").string()
         << "/%u\n}\n"
         << "mail_location = maildir:" << (d / "mail").string() << "/%u\n"
         << "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    port = " << pop3Port_ << "\n  }\n}\n"
         << "service anvil {\n  chroot =\n}\n";
    dir_.write("dovecot.conf", conf.str());
    // With -F dovecot stays in the foreground, so this process id is the one the destructor can
    // signal and wait for.
    dovecot_ = spawnWith({"/usr/sbin/dovecot", "-F", "-c", (d / "dovecot.conf").string()}, -1, -1);
    if (dovecot_ < 0) {
        error_ = "dovecot could not be started";
        return;
    }

    int in[2], out[2];
    // Close-on-exec keeps our pipe ends out of the children. If the SMTP script inherited the
    // write end of its own input, it would never see that input close.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        error_ = "no pipes";
        return;
    }
    smtp_ = spawnWith({"/usr/bin/python3", QV_MAIL_SERVER_SCRIPT, maildir().string(), (d / "envelopes.json").string(),
                       (d / "cert.pem").string(), (d / "key.pem").string(), host_},
                      in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    smtpStdin_ = in[1];
    std::string ready;
    // Read byte by byte up to the line feed. Our copy of the write end is closed, so a script that
    // dies early ends the loop instead of blocking it.
    char c;
    while (ready.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) ready += c;
    ::close(out[0]);
    std::istringstream words(ready);
    std::string tag;
    words >> tag >> smtpPort_ >> smtpsPort_;
    if (tag != "READY") {
        error_ = "the SMTP server did not start: " + ready;
        return;
    }
    // A loaded two-core machine can take long to start dovecot's processes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!canConnect(host_, pop3Port_)) {
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "dovecot did not listen: " + dir_.read("dovecot.log");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The temporary directory is a member and goes only after this body, so the servers have ended
// before their files are removed.
MailServers::~MailServers() {
    if (smtpStdin_ >= 0) ::close(smtpStdin_);  // the SMTP server ends when its input closes
    for (pid_t p : {smtp_, dovecot_}) {
        // A process that was never started is -1, and kill or waitpid with -1 would reach far more
        // than one process.
        if (p <= 0) continue;
        if (p == dovecot_) kill(p, SIGTERM);
        int st = 0;
        // Each process gets ten seconds of its own to end before it is killed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(p, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(p, SIGKILL);
                // Waits without a limit, since a killed process must still be collected or it
                // would stay as a zombie.
                waitpid(p, &st, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

std::string MailServers::envelopes() const { return dir_.read("envelopes.json"); }

// Looks in both folders because a message moves from new to cur once a session has seen it. The
// directory order is unspecified, so callers should not rely on which message comes first.
std::vector<fs::path> MailServers::messages() const {
    std::vector<fs::path> out;
    for (const char* sub : {"new", "cur"})
        for (const auto& e : fs::directory_iterator(maildir() / sub)) out.push_back(e.path());
    return out;
}

void MailServers::clearMailbox() const {
    // The list is complete before the first removal, so no directory is changed while it is being
    // walked.
    for (const auto& p : messages()) fs::remove(p);
    fs::remove(dir_.path() / "envelopes.json");
}

// Follows the maildir rule: write under tmp, then rename into new, so the POP3 server cannot pick
// up half a message. Process id and counter keep the names distinct.
void MailServers::deliver(const std::string& bytes) const {
    static int n = 0;
    const std::string name = "injected." + std::to_string(::getpid()) + "." + std::to_string(++n);
    const fs::path tmp = maildir() / "tmp" / name;
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the rename.
    std::ofstream(tmp, std::ios::binary) << bytes;
    ::chmod(tmp.c_str(), 0666);
    fs::rename(tmp, maildir() / "new" / name);
}

}  // namespace qv::test
