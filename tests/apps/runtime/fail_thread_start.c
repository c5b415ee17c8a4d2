// Preloaded into a real run time by the escaped-error test. Once the file that
// QV_NO_THREADS_FLAG names exists, starting a thread fails as it does when the process has
// run out of threads; before that threads start as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    const char* flag = getenv("QV_NO_THREADS_FLAG");
    if (flag && access(flag, F_OK) == 0) return EAGAIN;
    static create_fn real;
    if (!real) real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
    return real(thread, attr, start, arg);
}
