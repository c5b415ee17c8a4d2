// Preloaded into a real run time by the transaction kill test. It counts the calls that
// make a write durable or visible (syncs, renames, removals, truncations, positioned
// writes, index commits) on files under QV_KILL_DIR, and ends the process by SIGKILL just
// before call number QV_KILL_AT. With QV_KILL_LOG it writes one line per counted call.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

static int counted;

static int inDir(const char* path) {
    const char* dir = getenv("QV_KILL_DIR");
    if (!dir || !path) return 0;
    size_t n = strlen(dir);
    if (strncmp(path, dir, n) != 0) return 0;
    size_t len = strlen(path);
    return !(len > 4 && strcmp(path + len - 4, ".LOG") == 0);
}

static const char* fdPath(int fd, char* buf, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, buf, size - 1);
    if (n < 0) return NULL;
    buf[n] = 0;
    return buf;
}

static void step(const char* name, const char* path) {
    if (!inDir(path)) return;
    int n = ++counted;
    const char* log = getenv("QV_KILL_LOG");
    if (log) {
        int fd = (int)syscall(SYS_open, log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            char line[PATH_MAX + 64];
            int len = snprintf(line, sizeof line, "%d %s %s\n", n, name, path);
            if (syscall(SYS_write, fd, line, (size_t)len) < 0) {}
            syscall(SYS_close, fd);
        }
    }
    const char* at = getenv("QV_KILL_AT");
    if (at && atoi(at) == n) syscall(SYS_kill, getpid(), SIGKILL);
}

static void stepFd(const char* name, int fd) {
    char buf[PATH_MAX];
    step(name, fdPath(fd, buf, sizeof buf));
}

#define NEXT(name) static __typeof__(&name) real_##name; if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

int fsync(int fd) {
    NEXT(fsync);
    stepFd("fsync", fd);
    return real_fsync(fd);
}
int fdatasync(int fd) {
    NEXT(fdatasync);
    stepFd("fdatasync", fd);
    return real_fdatasync(fd);
}
int ftruncate(int fd, off_t len) {
    NEXT(ftruncate);
    stepFd("ftruncate", fd);
    return real_ftruncate(fd, len);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    NEXT(pwrite);
    stepFd("pwrite", fd);
    return real_pwrite(fd, buf, n, off);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) {
    NEXT(pwrite64);
    stepFd("pwrite", fd);
    return real_pwrite64(fd, buf, n, off);
}
int rename(const char* from, const char* to) {
    NEXT(rename);
    step("rename", inDir(to) ? to : from);
    return real_rename(from, to);
}
int unlink(const char* path) {
    NEXT(unlink);
    step("unlink", path);
    return real_unlink(path);
}
int remove(const char* path) {
    NEXT(remove);
    step("remove", path);
    return real_remove(path);
}
int mdb_txn_commit(void* txn) {
    NEXT(mdb_txn_commit);
    // The commit's file is not known here; it counts under the directory itself.
    step("mdb_txn_commit", getenv("QV_KILL_DIR"));
    return real_mdb_txn_commit(txn);
}
