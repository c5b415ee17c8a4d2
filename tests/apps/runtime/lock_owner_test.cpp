// LOCK_OWNER names the process that holds a record's lock, from a compiled program run by
// qv7runtime while another process holds the lock.
#include "data/keyed/record_manager.h"
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace qv::test {
namespace {

namespace k = data::keyed;

// A child process that holds the lock on one record of a keyed file until told to let go.
class LockHolder {
public:
    LockHolder(const std::filesystem::path& file, const std::string& key) {
        int up[2], down[2];
        EXPECT_EQ(::pipe(up), 0);
        EXPECT_EQ(::pipe(down), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            k::PositionBlock pos{};
            k::ClientId client{};
            client[0] = 0x57;
            std::array<char, 255> kb{};
            const std::string p = file.string();
            std::copy(p.begin(), p.end(), kb.begin());
            std::uint32_t len = 0;
            char ok = k::recordManagerCall(k::op::Open, pos, nullptr, len, kb.data(), 255, 0, client) == 0 ? 'Y' : 'N';
            kb.fill(' ');
            std::copy(key.begin(), key.end(), kb.begin());
            std::array<char, 128> rec{};
            len = rec.size();
            if (ok == 'Y' && k::recordManagerCall(k::op::GetEqual + k::modifier::NoWaitLock, pos, rec.data(), len,
                                                  kb.data(), 255, 0, client) != 0)
                ok = 'L';
            (void)!::write(up[1], &ok, 1);
            char c = 0;
            (void)!::read(down[0], &c, 1);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        release_ = down[1];
        char ok = 0;
        EXPECT_EQ(::read(up[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'Y');
        ::close(up[0]);
    }
    ~LockHolder() {
        release();
        int st = 0;
        if (pid_ > 0) ::waitpid(pid_, &st, 0);
    }
    void release() {
        if (release_ < 0) return;
        char c = 'x';
        (void)!::write(release_, &c, 1);
        ::close(release_);
        release_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

std::string loginName() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : std::to_string(::geteuid());
}

std::string hostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

TEST(LockOwner, NamesTheProcessHoldingTheRecordOrGivesItsAddress) {
    Installation inst({"MultiUser=1"});
    inst.describe(Installation::exampleFiles());
    auto load = inst.compileAndRun("LOAD", R"(DEFINE HC TYPE R
OPENV "CUSTOMER" FNUM HC
CUSTNO = "C001"
CUSTNAME = "Locked elsewhere"
SAVE @HC NOCNF
CUSTNO = "C002"
CUSTNAME = "Free"
SAVE @HC NOCNF
QUIT
)");
    ASSERT_EQ(load.exitCode, 0) << load.err;

    LockHolder holder(inst.path("CUSTOMER.B01"), "C001");
    const auto r = inst.compileAndRun("OWNER", R"(DEFINE HC TYPE R
DEFINE T TYPE A SIZE 80
TRACE START "OWNER.LOG"
OPENV "CUSTOMER" LOCK R FNUM HC
FINDV M FNUM HC KEY CUSTKEY VAL "C001" NLOCK
T = LOCK_OWNER(HC, 0)
TRACE WRITE T
T = LOCK_OWNER(HC, 1)
TRACE WRITE T
FINDV M FNUM HC KEY CUSTKEY VAL "C002" NLOCK
T = LOCK_OWNER(HC, 0)
IF T = ""
  TRACE WRITE "nobody holds C002"
ENDIF
FINDV M FNUM HC KEY CUSTKEY VAL "C002"
T = LOCK_OWNER(HC, 0)
TRACE WRITE T
TRACE STOP
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const auto lines = inst.logLines("OWNER.LOG");
    ASSERT_EQ(lines.size(), 4u) << r.err << testing::PrintToString(lines);
    const std::string who = loginName() + "@" + hostName();
    EXPECT_EQ(lines[0], who + " (" + std::to_string(holder.pid()) + ")");
    EXPECT_EQ(lines[1], "127.0.0.1");
    EXPECT_EQ(lines[2], "nobody holds C002");
    // The program's own lock names the run time itself.
    EXPECT_EQ(lines[3].rfind(who + " (", 0), 0u) << lines[3];
    EXPECT_NE(lines[3], lines[0]);

    // Once the holder has let go, the record has no owner to name.
    holder.release();
    ::waitpid(holder.pid(), nullptr, 0);
    const auto after = inst.compileAndRun("AFTER", R"(DEFINE HC TYPE R
DEFINE T TYPE A SIZE 80
TRACE START "AFTER.LOG"
OPENV "CUSTOMER" FNUM HC
FINDV M FNUM HC KEY CUSTKEY VAL "C001" NLOCK
T = LOCK_OWNER(HC, 0)
IF T = ""
  TRACE WRITE "nobody holds C001"
ENDIF
TRACE STOP
QUIT
)");
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(inst.logLines("AFTER.LOG"), std::vector<std::string>{"nobody holds C001"}) << after.err;
}

}  // namespace
}  // namespace qv::test
