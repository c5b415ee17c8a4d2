// Any name through the path resolver over a small tree: no crash, a confined result never
// lies outside its root, and a name with a control character never resolves.
#include "platform/paths/path_resolver.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& tree() {
    // In memory where the machine has it, a few empty folders down: a name that climbs out
    // of the tree with ".." is matched against the entries of each folder above it, and a
    // shared /tmp or /dev/shm may hold thousands.
    static const fs::path root = [] {
        char shm[] = "/dev/shm/qvfuzz-paths-XXXXXX";
        char tmp[] = "/tmp/qvfuzz-paths-XXXXXX";
        const char* made = mkdtemp(shm);
        if (!made) made = mkdtemp(tmp);
        if (!made) std::abort();
        static const fs::path scratch = made;
        fs::path r = scratch / "a" / "b" / "c" / "tree";
        fs::create_directories(r / "data" / "Reports");
        fs::create_directories(r / "other");
        fs::create_directories(r / "work" / "Sub");
        std::ofstream(r / "data" / "Cust.Dat") << "c";
        std::ofstream(r / "data" / "CUST.DAT") << "C";
        std::ofstream(r / "data" / "Reports" / "Month.RPT") << "m";
        // Names on the disk beyond ASCII: one the code page has, one it has not.
        std::ofstream(r / "data" / "Caf\xC3\xA9.Dat") << "e";
        std::ofstream(r / "data" / "\xE2\x82\xAC\xE4\xB8\xAD.Dat") << "z";
        std::error_code ec;
        fs::create_symlink(r / "other", r / "data" / "Away", ec);
        std::atexit([] {
            std::error_code e;
            fs::remove_all(scratch, e);
        });
        return r;
    }();
    return root;
}

bool inside(const fs::path& p, const fs::path& root) {
    const std::string s = p.lexically_normal().string(), r = root.lexically_normal().string();
    return s == r || (s.size() > r.size() && s.compare(0, r.size(), r) == 0 && s[r.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::platform;
    // The resolver keeps nothing between names: one for the process.
    static const PathResolver resolver = [] {
        PathSettings settings;
        settings.defaultRoot = tree() / "data";
        settings.drives['D'] = tree() / "other";
        settings.base = tree() / "work";
        return PathResolver(settings);
    }();
    static const std::vector<fs::path> roots = {tree() / "data"};
    const std::string name(reinterpret_cast<const char*>(data), size);
    const auto plain = resolver.resolve(name);
    bool control = false;
    for (const char c : name) control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    if (control && plain.ok()) std::abort();
    const auto confined = resolver.resolveWithin(name, roots);
    if (confined.ok() && !inside(*confined, roots.front())) std::abort();
    return 0;
}
