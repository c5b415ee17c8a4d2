// Puts fuzz input beside a keyed file as the intent journal of a writer that died, and opens
// the file through the record manager's entry, whose open completes the journal's commit.
// The input is the journal; the name /dev/shm/qvfuzz-ij-XXXXXX in it stands for the folder
// the file is in. Inputs naming files outside that folder are not run: recovery writes every
// keyed file a journal names and removes the before-image journals it names.
//
// Whatever the journal holds: a journal that does not read whole leaves the file as it was and
// is removed; the file then opens or says why not, and every record is reached once along
// each key and physically, before and after a record is added.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "data/keyed/intent_journal.h"
#include "tests/data/keyed/keyed_fixture.h"
#include "tests/support/fuzz_files.h"

using namespace qv::test::keyed;
namespace op = rm::op;
namespace st = rm::status;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPlaceholder = "/dev/shm/qvfuzz-ij-XXXXXX";
constexpr int kMaxSteps = 2000;

using qv::test::put;
using qv::test::slurp;

struct Workspace {
    fs::path dir, file, journal;
    std::string original;
    Workspace() {
        // The same length on either file system, so that the placeholder is replaced in place.
        char shm[] = "/dev/shm/qvfuzz-ij-XXXXXX";
        char tmp[] = "/tmp/qvfuzz-intent-XXXXXX";
        static_assert(sizeof shm == sizeof tmp);
        const char* made = mkdtemp(shm);
        dir = made ? made : mkdtemp(tmp);
        file = dir / "K.B01";
        journal = dir / "QVTX1_1.TXJ";
        createFile(file, sampleSpec());
        Opened f;
        f.open(file);
        for (int i = 1; i <= 6; ++i) f.call(op::Insert, sampleRecord(i, "name" + std::to_string(i % 4), i * 10, "c"));
        f.close();
        original = slurp(file);
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    bool inside(const fs::path& p) const {
        const std::string s = p.lexically_normal().string();
        return s.size() > dir.string().size() && s.compare(0, dir.string().size() + 1, dir.string() + "/") == 0;
    }
};

// The records reached along one key (or physically), within the step limit; in buffers of
// the walk's own, not fresh ones for every step.
int count(Opened& f, std::int8_t key, std::uint16_t first, std::uint16_t next) {
    std::string data, position(255, '\0');
    std::int16_t status = f.step(first, data, 2048, position, key);
    int n = 0;
    while (status == st::Success) {
        if (++n > kMaxSteps || data.size() > 2048) std::abort();
        status = f.step(next, data, 2048, position, key);
    }
    return n;
}

// Keys 0-2 hold every record (key 3 leaves out blank codes).
void consistent(Opened& f) {
    const int physical = count(f, rm::kPhysicalKey, op::StepFirst, op::StepNext);
    for (std::int8_t key = 0; key < 3; ++key)
        if (count(f, key, op::GetFirst, op::GetNext) != physical || count(f, key, op::GetLast, op::GetPrevious) != physical)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace ws;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; (at = bytes.find(kPlaceholder, at)) != std::string::npos; at += kPlaceholder.size())
        bytes.replace(at, kPlaceholder.size(), ws.dir.string());
    put(ws.file, ws.original);
    put(ws.journal, bytes);
    const auto contents = qv::data::keyed::IntentJournal::read(ws.journal);
    if (contents) {
        for (const auto& k : contents->keyed)
            if (!ws.inside(k.path)) return 0;
        for (const auto& t : contents->tableJournals)
            if (!ws.inside(t)) return 0;
    }

    Opened f;
    const std::int16_t opened = f.open(ws.file);
    std::error_code ec;
    const bool journalLeft = fs::exists(ws.journal, ec);
    if (!contents && (journalLeft || slurp(ws.file) != ws.original)) std::abort();
    fs::remove(ws.journal, ec);
    if (opened != st::Success) {
        if (opened == st::IoError && rm::lastOpenDamage().empty()) std::abort();
        return 0;
    }
    consistent(f);
    if (f.call(op::Insert, sampleRecord(900001, "added", 5, "x")).status == st::Success) consistent(f);
    f.close();
    return 0;
}
