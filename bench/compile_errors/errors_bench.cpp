// qvcompile --save-errors on a source with N errors, as a developer runs it: N = 2,000 and
// 20,000, and 20,000 without --save-errors. Rounds alternate the variants; medians are
// printed with the ratio of 20,000 to 2,000 errors (10x when the cost grows linearly with the
// errors, 100x when quadratically) and the cost of writing the .ERR file.
//
//   bench_compile_errors [QVCOMPILE] [rounds]
#include "tests/support/process_run.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One error per line: a field of a type that does not exist (labels would fill their table).
std::string source(int errors) {
    std::string s;
    for (int i = 0; i < errors; ++i) s += "DEFINE X" + std::to_string(i) + " TYPE Q\r\n";
    s += "QUIT\r\n";
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Errors listed in an .ERR file: three lines each.
long listed(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    long lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    return lines / 3;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::canonical("/proc/self/exe").parent_path();
    const std::string compiler = argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0]))
                                     ? argv[1]
                                     : (self / "../../bin/qvcompile").string();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : argc == 2 && std::isdigit(static_cast<unsigned char>(argv[1][0])) ? std::atoi(argv[1]) : 3;

    const char* tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp ? tmp : "/var/tmp") / ("qv_bench_compile_errors_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    qv::test::ProcessOptions o;
    o.workDir = dir;
    o.env = {{"XDG_CONFIG_HOME", (dir / ".config").string()}, {"HOME", dir.string()}};
    o.timeout = std::chrono::seconds(1200);

    struct Variant {
        const char* name;
        int errors;
        bool save;
        std::vector<double> seconds;
    };
    std::vector<Variant> variants{{"E2K", 2000, true, {}}, {"E20K", 20000, true, {}}, {"N20K", 20000, false, {}}};
    for (const auto& v : variants) std::ofstream(dir / (std::string(v.name) + ".SRC"), std::ios::binary) << source(v.errors);
    for (int round = 0; round < rounds; ++round) {
        for (auto& v : variants) {
            fs::remove(dir / (std::string(v.name) + ".ERR"));
            std::vector<std::string> args{compiler};
            if (v.save) args.push_back("--save-errors");
            args.push_back(std::string(v.name) + ".SRC");
            const auto t0 = std::chrono::steady_clock::now();
            const auto r = qv::test::runProcess(args, o);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (r.exitCode != 1) {
                std::fprintf(stderr, "%s: exit %d (expected 1: errors)\n%s\n", v.name, r.exitCode, r.err.substr(0, 2000).c_str());
                return 1;
            }
            if (v.save) {
                if (const long n = listed(dir / (std::string(v.name) + ".ERR")); n != v.errors) {
                    std::fprintf(stderr, "%s: %ld errors in the .ERR file, expected %d\n", v.name, n, v.errors);
                    return 1;
                }
            }
            v.seconds.push_back(s);
        }
    }
    fs::remove_all(dir);
    for (const auto& v : variants)
        std::printf("%s: %.3f s for %d errors%s (median of %d)\n", v.name, median(v.seconds), v.errors,
                    v.save ? " with --save-errors" : "", rounds);
    std::printf("with --save-errors, 20,000 / 2,000 errors = %.1fx (linear: 10x, quadratic: 100x)\n",
                median(variants[1].seconds) / median(variants[0].seconds));
    std::printf("20,000 errors, with / without --save-errors = %.2fx\n", median(variants[1].seconds) / median(variants[2].seconds));
    return 0;
}
