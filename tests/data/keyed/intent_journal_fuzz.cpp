// Puts fuzz input beside a keyed file as the intent journal of a writer that died, and opens
// the file through the record manager's entry, whose open completes the journal's commit.
// The first byte is the mode (bit 0: seal, the rest is the journal); the name
// /dev/shm/qvfuzz-ij-XXXXXX in the journal stands for the folder the file is in. Sealing
// stands in for the writer: each entry naming the file with the identity QQQQQQQQQQQQ gets
// the file's own, and every check is made right, so that mutations reach past the checks.
// Inputs naming files outside that folder are not run.
//
// Whatever the journal holds: one that does not read or is refused leaves every record as
// it was, fails the open with its reason and is set aside; the file then opens or says why
// not, and every record is reached once along each key and physically, before and after a
// record is added.
//
// One process keeps the file open from start to end (the environment is opened once) and
// puts its records back between inputs through the recovery's own writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <string_view>

#include "data/keyed/engine.h"
#include "data/keyed/intent_journal.h"
#include "data/keyed/journal_check.h"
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

std::uint32_t le32(const std::string& s, std::size_t at) { return getLe32(s, at); }

// One step of a walk into a buffer kept for the whole walk (not cleared for every step);
// the length it gave back (at most the buffer's) in length.
struct Walk {
    std::string data = std::string(2048, '\0'), position = std::string(255, '\0');
    std::uint32_t length = 0;
    // One walk's buffers for every walk: fresh ones cost more than the steps under the sanitizers.
    static Walk& start() {
        static Walk w;
        std::fill(w.position.begin(), w.position.end(), '\0');
        return w;
    }
    std::int16_t step(Opened& f, std::uint16_t operation, std::int8_t key) {
        length = static_cast<std::uint32_t>(data.size());
        const std::int16_t status = rm::recordManagerCall(operation, f.pb, data.data(), length, position.data(),
                                                          static_cast<std::uint8_t>(position.size()), key, f.client());
        length = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(data.size()));
        return status;
    }
};

// The records in physical order with their ids, read by the client that keeps the file open.
using Records = std::vector<std::pair<std::uint32_t, std::string>>;
Records recordsOf(Opened& f) {
    Records out;
    Walk& w = Walk::start();
    for (std::int16_t status = w.step(f, op::StepFirst, rm::kPhysicalKey); status == st::Success;
         status = w.step(f, op::StepNext, rm::kPhysicalKey)) {
        if (out.size() > std::size_t(kMaxSteps)) std::abort();
        std::string record = w.data.substr(0, w.length);
        if (w.step(f, op::GetPosition, rm::kPhysicalKey) != st::Success || w.length < 4) std::abort();
        out.emplace_back(le32(w.data, 0), std::move(record));
    }
    return out;
}

struct Workspace {
    fs::path dir, file, journal, aside;
    Opened holder{clientId(9)};
    rm::KeyedFileImage original;  // every record, the id counter and the owner record as made
    std::set<std::uint32_t> originalIds;
    rm::FileIdentity identity;
    std::vector<std::pair<std::uint32_t, std::string>> asMade;  // the records after restore()
    Workspace() {
        // The same length on either file system, so that the placeholder is replaced in place.
        char shm[] = "/dev/shm/qvfuzz-ij-XXXXXX";
        char tmp[] = "/tmp/qvfuzz-intent-XXXXXX";
        static_assert(sizeof shm == sizeof tmp);
        const char* made = mkdtemp(shm);
        dir = made ? made : mkdtemp(tmp);
        file = dir / "K.B01";
        journal = dir / "QVTX1_1.TXJ";
        aside = journal.string() + rm::kRefusedSuffix;
        createFile(file, sampleSpec());
        Opened f;
        f.open(file);
        for (int i = 1; i <= 6; ++i) f.call(op::Insert, sampleRecord(i, "name" + std::to_string(i % 4), i * 10, "c"));
        // The images a commit would write of every record: what puts the file back.
        f.call(op::BeginTransaction, "");
        std::string position(255, '\0');
        Result r = f.call(op::GetFirst, recordBuffer(), position, 0);
        while (r.status == st::Success) {
            f.call(op::Update, r.data, r.key, 0);
            r = f.call(op::GetNext, recordBuffer(), r.key, 0);
        }
        rm::IntentJournal images;
        if (rm::addTransactionToJournal(f.client(), images, 1) != st::Success || images.keyedFiles().size() != 1) std::abort();
        f.call(op::AbortTransaction, "");
        f.close();
        original = images.keyedFiles().front();
        for (const auto& rec : original.records) originalIds.insert(rec.id);
        if (holder.open(file) != st::Success || !rm::keyedFileIdentity(file.string(), identity)) std::abort();
        restore();
        asMade = records();
    }
    ~Workspace() {
        holder.close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    bool inside(const fs::path& p) const {
        const std::string s = p.lexically_normal().string();
        return s.size() > dir.string().size() && s.compare(0, dir.string().size() + 1, dir.string() + "/") == 0;
    }
    Records records() { return recordsOf(holder); }
    // Back as made: every record an input added goes, every one it changed is put back.
    void restore() {
        rm::KeyedFileImage image = original;
        for (const auto& [id, bytes] : records())
            if (!originalIds.count(id)) image.records.push_back(rm::RecordImage{id, std::nullopt});
        if (!rm::applyKeyedImage(image)) std::abort();
    }
};

void store32(std::string& s, std::size_t at, std::uint32_t v) { putLe32(s, at, v); }

// What the writer would have put: this file's identity where the input holds the mark, and
// every check right.
void seal(std::string& j, const Workspace& ws) {
    if (j.size() < 20 || j.compare(0, 8, std::string_view("QVTXJ2\0\0", 8)) != 0) return;
    const std::uint64_t keyed = le32(j, 8), entries = keyed + le32(j, 12);
    std::uint32_t check = rm::journalCheck(std::string_view(j).substr(0, 16));
    store32(j, 16, check);
    std::size_t pos = 20;
    for (std::uint64_t i = 0; i < entries && pos + 4 <= j.size(); ++i) {
        const std::size_t len = le32(j, pos);
        if (len > j.size() || pos + 8 + len > j.size()) break;
        if (i < keyed && len >= 4) {
            const std::size_t n = le32(j, pos + 4);
            if (n <= len - 4 && len - 4 - n >= 12 && j.compare(pos + 8, n, ws.file.string()) == 0 &&
                j.compare(pos + 8 + n, 12, "QQQQQQQQQQQQ") == 0) {
                store32(j, pos + 8 + n, static_cast<std::uint32_t>(ws.identity.inode));
                store32(j, pos + 12 + n, static_cast<std::uint32_t>(ws.identity.inode >> 32));
                store32(j, pos + 16 + n, ws.identity.layoutCheck);
            }
        }
        check = rm::journalCheck(std::string_view(j).substr(pos, 4 + len), check);
        store32(j, pos + 4 + len, check);
        pos += 8 + len;
    }
}

// The records reached along one key (or physically), within the step limit; in buffers of
// the walk's own, not fresh ones for every step.
int count(Opened& f, std::int8_t key, std::uint16_t first, std::uint16_t next) {
    Walk& w = Walk::start();
    std::int16_t status = w.step(f, first, key);
    int n = 0;
    while (status == st::Success) {
        if (++n > kMaxSteps) std::abort();
        status = w.step(f, next, key);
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

// The journal written as its writer writes it, without a stream's buffer for every input.
void putJournal(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::close(fd) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace ws;
    if (size < 1) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t at = 0; (at = bytes.find(kPlaceholder, at)) != std::string::npos; at += kPlaceholder.size())
        bytes.replace(at, kPlaceholder.size(), ws.dir.string());
    if (data[0] & 1) seal(bytes, ws);
    const auto contents = qv::data::keyed::IntentJournal::decode(bytes);
    if (contents) {
        for (const auto& k : contents->keyed)
            if (!ws.inside(k.path)) return 0;
        for (const auto& t : contents->tableJournals)
            if (!ws.inside(t)) return 0;
    }
    ws.restore();
    const Records& before = ws.asMade;
    putJournal(ws.journal, bytes);

    Opened f;
    std::int16_t opened = f.open(ws.file);
    std::error_code ec;
    const bool journalLeft = fs::exists(ws.journal, ec), refused = fs::exists(ws.aside, ec);
    if (!contents && (journalLeft || !refused)) std::abort();
    if (refused) {
        // Nothing of it applied, and the open said why.
        if (opened != st::IoError || rm::lastJournalRefusal().empty() || ws.records() != before) std::abort();
        fs::remove(ws.aside, ec);
        opened = f.open(ws.file);
    }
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
