// Writes what it was started with to the file named by its first argument, one item a line:
// the working directory, the value of QV_PROBE (or "<unset>"), how many descriptors above 2
// are open, then each further argument. Exits with the code in QV_PROBE_EXIT, or sleeps
// forever when QV_PROBE_SLEEP is set.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (std::getenv("QV_PROBE_SLEEP")) {
        for (;;) ::pause();
    }
    // Count before opening the report, so only inherited descriptors show.
    int extra = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > 2 && fd != ::dirfd(d)) ++extra;
        }
        ::closedir(d);
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 3;
    char cwd[4096];
    std::fprintf(out, "%s\n", ::getcwd(cwd, sizeof cwd) ? cwd : "?");
    const char* probe = std::getenv("QV_PROBE");
    std::fprintf(out, "%s\n", probe ? probe : "<unset>");
    std::fprintf(out, "%d\n", extra);
    for (int i = 2; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    const char* code = std::getenv("QV_PROBE_EXIT");
    return code ? std::atoi(code) : 0;
}
