// Preloaded into a real run time by the restructure failure test: the file system refuses
// what a test asks it to refuse, as it may for any user (tests run as root, so rights cannot
// make it fail). QV_FAIL_RENAME_FROM: every rename of a file of that name fails.
// QV_FAIL_REMOVE_PREFIX: every removal of a file whose name starts so fails.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char* baseName(const char* path) {
    const char* slash = path ? strrchr(path, '/') : NULL;
    return slash ? slash + 1 : path;
}

static int refusedRename(const char* from) {
    const char* name = getenv("QV_FAIL_RENAME_FROM");
    return name && *name && from && strcmp(baseName(from), name) == 0;
}

static int refusedRemove(const char* path) {
    const char* prefix = getenv("QV_FAIL_REMOVE_PREFIX");
    return prefix && *prefix && path && strncmp(baseName(path), prefix, strlen(prefix)) == 0;
}

#define NEXT(name) static __typeof__(&name) real_##name; if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

int rename(const char* from, const char* to) {
    NEXT(rename);
    if (refusedRename(from)) {
        errno = EACCES;
        return -1;
    }
    return real_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    NEXT(renameat);
    if (refusedRename(from)) {
        errno = EACCES;
        return -1;
    }
    return real_renameat(fromDir, from, toDir, to);
}

int unlink(const char* path) {
    NEXT(unlink);
    if (refusedRemove(path)) {
        errno = EPERM;
        return -1;
    }
    return real_unlink(path);
}

int unlinkat(int dir, const char* path, int flags) {
    NEXT(unlinkat);
    if (refusedRemove(path)) {
        errno = EPERM;
        return -1;
    }
    return real_unlinkat(dir, path, flags);
}

int remove(const char* path) {
    NEXT(remove);
    if (refusedRemove(path)) {
        errno = EPERM;
        return -1;
    }
    return real_remove(path);
}
