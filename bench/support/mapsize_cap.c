/* Preloaded by loop_instructions.sh only: valgrind cannot reserve the 16 GiB maps of the keyed
 * files and xBase indexes, so every LMDB map is capped at 1 GiB while callgrind counts. LMDB
 * takes the same paths for a smaller map. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>

typedef struct MDB_env MDB_env;

int mdb_env_set_mapsize(MDB_env *env, size_t size) {
    static int (*real)(MDB_env *, size_t);
    if (!real) real = (int (*)(MDB_env *, size_t))dlsym(RTLD_NEXT, "mdb_env_set_mapsize");
    const size_t cap = (size_t)1 << 30;
    return real(env, size > cap ? cap : size);
}
