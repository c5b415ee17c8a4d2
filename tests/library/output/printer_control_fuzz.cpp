// Any bytes as a printer-control file (<driver>.CTL), loaded as a print driver is: 16-byte
// entries of a 5-character name, a count and 10 code bytes, at most 100 of them. Whatever
// the file, each entry holds its bytes of the file and nothing more, the entries past the
// file stay empty, and a control found by its name gives at most its 10 code bytes, a
// prefix of what the file holds for it.
#include "core/settings/sys_data.h"
#include "library/output/print_engine.h"
#include "tests/support/recording_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using namespace qv;

constexpr std::size_t kEntry = 16, kEntries = 100;

struct Rig {
    test::RecordingHost host;
    platform::ScopedHost scopedHost{host};
    core::TSysData sys;
    std::filesystem::path dir, file;
    int fd = -1;

    Rig() {
        core::SysData = &sys;
        // One scratch file per process, in memory where there is a file system in memory.
        std::error_code ec;
        const std::filesystem::path shm("/dev/shm");
        dir = (std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path()) /
              ("qv-ctl-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir, ec);
        file = dir / "FUZZ.CTL";
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) std::abort();
    }
    ~Rig() {
        core::SysData = nullptr;
        ::close(fd);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A name as the table is searched by it: leading blanks off, trailing blanks and zeros off.
std::string trimmedName(const char* p) {
    std::string s(p, 5);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string{} : s.substr(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (::ftruncate(rig.fd, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(rig.fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    auto& table = rig.sys.PrtrCtrl;
    table.fill(core::TPrtrCtrlRec{});
    rig.host.boxes.clear();
    // The driver's own extension gives way to .CTL.
    core::LoadPrintDriver((rig.dir / "FUZZ.DRV").string());
    if (!rig.host.boxes.empty()) std::abort();

    const std::size_t read = std::min(size, kEntry * kEntries);
    for (std::size_t e = 0; e < kEntries; ++e) {
        const core::TPrtrCtrlRec& rec = table[e];
        std::uint8_t held[kEntry] = {};
        std::copy(rec.Name.begin(), rec.Name.end(), held);
        held[5] = rec.NumChrs;
        std::copy(rec.Chrs.begin(), rec.Chrs.end(), held + 6);
        for (std::size_t k = 0; k < kEntry; ++k) {
            const std::size_t at = e * kEntry + k;
            if (held[k] != (at < read ? data[at] : 0)) std::abort();
        }
    }
    const std::size_t loaded = std::min(kEntries, (read + kEntry - 1) / kEntry);
    std::string names[kEntries];
    for (std::size_t e = 0; e < loaded; ++e) names[e] = trimmedName(table[e].Name.data());
    for (std::size_t e = 0; e < loaded; ++e) {
        const std::string codes = core::PrinterControl(names[e]);
        if (codes.size() > table[e].Chrs.size()) std::abort();
        // The first entry of the name answers, which need not be this one.
        const std::size_t first = static_cast<std::size_t>(std::find(names, names + e, names[e]) - names);
        const core::TPrtrCtrlRec& rec = table[first];
        if (codes != std::string(rec.Chrs.data(), std::min<std::size_t>(rec.NumChrs, rec.Chrs.size()))) std::abort();
    }
    return 0;
}
