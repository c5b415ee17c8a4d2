// The run time. Wires a host and starts the run-time program object.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("qv7runtime 0.1.0\n");
        return 0;
    }
    std::fprintf(stderr,
                 "qv7runtime 0.1.0: this build cannot load or run programs yet.\n");
    return 2;
}
