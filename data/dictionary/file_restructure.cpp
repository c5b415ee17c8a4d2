/*
 * Moves the records of a keyed file or an xBase table into the layout of a new description.
 * restructureFile picks the path by recType. Both paths build an empty file beside the old one,
 * copy the records by field name, check the record count and let swapIn exchange the two by
 * rename, so the old data stays under the name from keptCopyName. When the layout already matches,
 * they return an untouched outcome. A dry run does the whole copy and then discards the new file,
 * so it meets the same refusals as a real run. The handles on both files must be closed before the
 * exchange.
 */
#include "data/dictionary/file_restructure.h"

#include "data/dictionary/file_description.h"
#include "data/filecheck/checked_version.h"
#include "data/keyed/file_layout.h"
#include "data/keyed/record_manager.h"
#include "data/xbase/table_files.h"
#include "data/xbase/table_library.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace qv::data {

namespace fs = std::filesystem;
namespace xb = xbase;

namespace {

// Puts the low byte first whatever the host's byte order: 34 12 (hex) gives 0x1234. The caller
// guarantees two readable bytes.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Zero bytes count as empty for every type, spaces only for type 'A'. An eight-byte number 0.0 is
// therefore empty, and dropping it is no loss to moveRecord. A length of 0 is empty too.
bool blank(const std::uint8_t* p, std::size_t n, char type) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0 && !(type == 'A' && p[i] == ' ')) return false;
    return true;
}

// A stored value as a message shows it: a text in quotes, a number as a number.
std::string shown(const std::uint8_t* p, std::size_t n, char type) {
    // Padding is cut from the end only, so "AB" stored in five bytes is shown as "AB", while
    // leading spaces stay visible.
    if (type == 'A') {
        std::string s(reinterpret_cast<const char*>(p), n);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
        return "\"" + s + "\"";
    }
    // Eight bytes of type 'N' are a double. The copy through memcpy is needed because a field may
    // start at any offset, aligned or not.
    if (type == 'N' && n == 8) {
        double v = 0;
        std::memcpy(&v, p, 8);
        return fmt::format("{}", v);
    }
    return "a value";
}

// One keyed file opened under a client of its own.
class KeyedFile {
public:
    // At most 254 characters are copied into the zeroed 255-byte key buffer, so a terminating zero
    // always remains. A failed open does not throw: the caller must look at status() before any
    // other call.
    explicit KeyedFile(const fs::path& path) {
        const std::string p = path.string();
        std::copy_n(p.begin(), std::min(p.size(), key_.size() - 1), key_.begin());
        std::uint32_t len = 0;
        status_ = keyed::recordManagerCall(keyed::op::Open, pos_, nullptr, len, key_.data(), 255, 0, client_);
        open_ = status_ == 0;
    }
    ~KeyedFile() { close(); }
    // Position block and client stand for one open file. A copy would close it a second time from
    // its own destructor.
    KeyedFile(const KeyedFile&) = delete;
    KeyedFile& operator=(const KeyedFile&) = delete;
    // May be called more than once; open_ makes the second call, or one after a failed open, do
    // nothing.
    void close() {
        if (!open_) return;
        std::uint32_t len = 0;
        keyed::recordManagerCall(keyed::op::Close, pos_, nullptr, len, key_.data(), 255, 0, client_);
        open_ = false;
    }
    std::int16_t status() const { return status_; }
    // len works both ways: it goes in as the room in rec and comes back as the length of the
    // record read. rec must hold at least len bytes.
    std::int16_t call(std::uint16_t op, std::vector<std::uint8_t>& rec, std::uint32_t& len, std::int8_t keyNum = 0) {
        return keyed::recordManagerCall(op, pos_, rec.data(), len, key_.data(), 255, keyNum, client_);
    }
    // Uses a name buffer of its own, so key_ keeps its contents. In the result the code reads the
    // record length at byte 0, the number of keys at 4, the record count at 6 and 8, and the key
    // segments from 16 on.
    std::optional<std::array<std::uint8_t, keyed::kStatBufferSize>> stat() {
        std::vector<std::uint8_t> buf(keyed::kStatBufferSize);
        std::uint32_t len = static_cast<std::uint32_t>(buf.size());
        std::array<char, 255> name{};
        if (keyed::recordManagerCall(keyed::op::Stat, pos_, buf.data(), len, name.data(), 255, 0, client_) != 0)
            return std::nullopt;
        std::array<std::uint8_t, keyed::kStatBufferSize> out{};
        std::copy(buf.begin(), buf.end(), out.begin());
        return out;
    }

private:
    // Carries the place in the file from one call to the next; StepNext in restructureKeyed goes
    // on from where the call before it left off.
    keyed::PositionBlock pos_{};
    keyed::ClientId client_{};
    std::array<char, 255> key_{};
    std::int16_t status_ = -1;
    bool open_ = false;
};

// def points into the fields of the DictFileDef it was made from, so that definition must outlive
// the place and its field list must not change meanwhile.
struct FieldPlace {
    const DictFieldDef* def;
    int offset;
    int bytes;
};

// Offsets and byte counts come as lists parallel to file.fields: entry i of each belongs to field
// i.
std::vector<FieldPlace> placesOf(const DictFileDef& file) {
    std::vector<FieldPlace> out;
    const auto offsets = fieldOffsetsOf(file);
    const auto bytes = fieldBytesOf(file);
    for (std::size_t i = 0; i < file.fields.size(); ++i) out.push_back({&file.fields[i], offsets[i], bytes[i]});
    return out;
}

// Order counts: the same fields in another order are a different layout, since offsets are
// compared pair by pair. Comparing bytes as well as size catches a changed number of array
// elements.
bool sameLayout(const DictFileDef& a, const DictFileDef& b) {
    const auto pa = placesOf(a), pb = placesOf(b);
    if (pa.size() != pb.size() || recordSizeOf(a) != recordSizeOf(b)) return false;
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (pa[i].def->name != pb[i].def->name || pa[i].def->type != pb[i].def->type ||
            pa[i].def->size != pb[i].def->size || pa[i].def->dec != pb[i].def->dec || pa[i].offset != pb[i].offset ||
            pa[i].bytes != pb[i].bytes)
            return false;
    return true;
}

// Whether the file's keys and record length are those the description asks for.
bool keysAsDescribed(const std::array<std::uint8_t, keyed::kStatBufferSize>& stat, const DictFileDef& after) {
    const std::vector<std::uint8_t> spec = keyedCreateSpec(after);
    // Record length and number of keys come first; a difference in either settles the answer
    // before the segments are looked at.
    if (le16(stat.data()) != le16(spec.data()) || le16(stat.data() + 4) != le16(spec.data() + 4)) return false;
    const std::size_t segs = after.segments.size();
    // Only these flags decide. A file that differs from the description in some other flag bit is
    // not rewritten for it.
    constexpr std::uint16_t mask = keyed::key_flag::Duplicates | keyed::key_flag::Descending |
                                   keyed::key_flag::CaseInsensitive | keyed::key_flag::Segmented;
    for (std::size_t i = 0; i < segs; ++i) {
        const std::uint8_t* want = spec.data() + keyed::kFileSpecSize + keyed::kKeySegmentSize * i;
        // Segment entries in the stat buffer start at byte 16 and take 16 bytes each, so the
        // second is at 32. The create spec has its own header and entry sizes, hence the two
        // different offsets.
        const std::uint8_t* have = stat.data() + 16 + 16 * i;
        if (le16(want) != le16(have) || le16(want + 2) != le16(have + 2) || (le16(want + 4) & mask) != (le16(have + 4) & mask))
            return false;
    }
    return true;
}

// A number that no longer fits its new size and decimals.
bool numberFits(double v, const DictFieldDef& to) {
    // The value is printed with the new decimals and then read back. For size 5 and 2 decimals,
    // 123.45 fails because it prints as six characters, sign and point included in the count.
    // 12.345 prints in five but fails because the text no longer gives the same value. The
    // tolerance is relative above 1 and absolute below, so ordinary binary rounding passes.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::max(to.dec, 0), v);
    return static_cast<int>(std::strlen(text)) <= std::max(to.size, 1) &&
           std::fabs(v - std::strtod(text, nullptr)) < 1e-9 * std::max(1.0, std::fabs(v));
}

// The new record from an old one; the first value that would be lost, when one is.
std::optional<std::string> moveRecord(const std::uint8_t* old, std::size_t oldLen, const std::vector<FieldPlace>& from,
                                      std::vector<std::uint8_t>& rec, const std::vector<FieldPlace>& to) {
    // rec is reused from record to record, so it must be cleared or values of the previous one
    // would show through. Text fields then get spaces, which leaves a field with no old
    // counterpart empty in the form its type expects.
    std::fill(rec.begin(), rec.end(), 0);
    for (const FieldPlace& t : to)
        if (t.def->type == 'A') std::fill_n(rec.begin() + t.offset, t.bytes, ' ');
    std::map<std::string, const FieldPlace*> target;
    for (const FieldPlace& t : to) target[t.def->name] = &t;
    for (const FieldPlace& f : from) {
        // A record shorter than its described layout has no such field: one at offset 20 with 8
        // bytes is passed over in a 24-byte record, and the new field keeps its empty filling.
        if (static_cast<std::size_t>(f.offset + f.bytes) > oldLen) continue;
        const std::uint8_t* value = old + f.offset;
        const auto it = target.find(f.def->name);
        const bool empty = blank(value, static_cast<std::size_t>(f.bytes), f.def->type);
        // A field that is gone or has changed its type cannot be carried over. That matters only
        // when it holds something; an empty one is passed over silently.
        if (it == target.end() || it->second->def->type != f.def->type) {
            if (!empty) return f.def->name + " holds " + shown(value, static_cast<std::size_t>(f.bytes), f.def->type);
            continue;
        }
        const FieldPlace& t = *it->second;
        const std::size_t n = static_cast<std::size_t>(std::min(f.bytes, t.bytes));
        // Only the part beyond the new length is examined. Shrinking a text from 12 to 8 bytes is
        // fine when the last four are spaces or zeros.
        if (f.bytes > t.bytes && !blank(value + n, static_cast<std::size_t>(f.bytes) - n, f.def->type))
            return f.def->name + " holds " + shown(value, static_cast<std::size_t>(f.bytes), f.def->type) + ", longer than " +
                   std::to_string(t.def->size);
        // Both sides are eight bytes, so the copy cannot cut the number. What can be exceeded is
        // the declared size and decimals, and that is tested here.
        if (f.def->type == 'N' && f.bytes == 8 && t.bytes == 8) {
            double v = 0;
            std::memcpy(&v, value, 8);
            if (!numberFits(v, *t.def))
                return f.def->name + " holds " + fmt::format("{}", v) + ", which does not fit " + std::to_string(t.def->size) +
                       "." + std::to_string(t.def->dec);
        }
        std::memcpy(rec.data() + t.offset, value, n);
    }
    return std::nullopt;
}

// The old file is moved aside before the new one takes its name, so neither rename overwrites it.
// If the second rename fails, the first is undone and path names the old file again.
platform::Result<void> swapIn(const fs::path& path, const fs::path& made, const fs::path& kept) {
    std::error_code ec;
    fs::rename(path, kept, ec);
    if (ec) return platform::fail("cannot keep " + path.string() + " as " + kept.string() + ": " + ec.message());
    fs::rename(made, path, ec);
    if (ec) {
        // A separate error code for the way back keeps the reason of the failed rename for the
        // message.
        std::error_code back;
        fs::rename(kept, path, back);
        return platform::fail("cannot put the new " + path.string() + " in place: " + ec.message());
    }
    // The lock companions and check stamps belong to the files they were made for.
    fs::remove(fs::path(made.string() + "-lock"), ec);
    filecheck::removeStamp(made.string());
    filecheck::removeStamp(path.string());
    return {};
}

platform::Result<RestructureOutcome> restructureKeyed(const fs::path& path, const std::optional<DictFileDef>& before,
                                                      const DictFileDef& after, bool allowLoss, bool dryRun) {
    RestructureOutcome out;
    std::vector<std::vector<std::uint8_t>> records;
    {
        // The block ends the life of the handle, so the old file is closed before it is renamed.
        // Its records are held in memory from here on.
        KeyedFile old(path);
        if (old.status() != 0)
            return platform::fail("cannot open " + path.string() + " (status " + std::to_string(old.status()) + ")");
        const auto stat = old.stat();
        if (!stat) return platform::fail("cannot read the layout of " + path.string());
        // The count is stored as two 16-bit words, low word first: words 1 and 1 mean 65537
        // records.
        const long total = static_cast<long>(le16(stat->data() + 6) | (le16(stat->data() + 8) << 16));
        // Both tests are needed: a changed key leaves the field layout the same, and a renamed
        // field leaves the keys the same. Nothing has been created yet, so there is nothing to
        // tidy up.
        if (before && sameLayout(*before, after) && keysAsDescribed(*stat, after)) return out;
        // Without the old description the bytes of a record cannot be assigned to fields. An empty
        // file needs no such knowledge and may still be rebuilt.
        if (!before && total > 0)
            return platform::fail(path.string() + " holds " + std::to_string(total) +
                                  " records, and the dictionary does not say how they are laid out");
        std::vector<std::uint8_t> rec(65536);
        // Stepping follows the physical order, so reading the records does not depend on the old
        // keys.
        for (std::uint16_t op = keyed::op::StepFirst;; op = keyed::op::StepNext) {
            // Must be set again on each pass, because the previous call replaced it with the
            // length of the record it returned.
            std::uint32_t len = static_cast<std::uint32_t>(rec.size());
            const std::int16_t s = old.call(op, rec, len, keyed::kPhysicalKey);
            if (s == keyed::status::EndOfFile) break;
            if (s != 0) return platform::fail("cannot read " + path.string() + " (status " + std::to_string(s) + ")");
            records.emplace_back(rec.begin(), rec.begin() + len);
        }
        // Guards against an incomplete read: if the file reported 100 records and 99 were read,
        // the old file stays in place.
        if (static_cast<long>(records.size()) != total)
            return platform::fail(path.string() + ": read " + std::to_string(records.size()) + " of " +
                                  std::to_string(total) + " records");
    }
    const std::vector<FieldPlace> from = before ? placesOf(*before) : std::vector<FieldPlace>{};
    const std::vector<FieldPlace> to = placesOf(after);
    const fs::path made = path.string() + ".new";
    std::error_code ec;
    fs::remove(made, ec);
    if (auto created = createDescribedFile(made, after); !created) return platform::fail(created.error());
    auto discard = [&] {
        std::error_code e;
        fs::remove(made, e);
        fs::remove(fs::path(made.string() + "-lock"), e);
        filecheck::removeStamp(made.string());
    };
    auto fail = [&](const std::string& why) {
        discard();
        return platform::Result<RestructureOutcome>(platform::fail(why));
    };
    {
        KeyedFile fresh(made);
        if (fresh.status() != 0) return fail("cannot open " + made.string());
        // A record size given in the description takes precedence over the one computed from the
        // fields. With recSize 128 and fields ending at 100, the last 28 bytes stay zero.
        std::vector<std::uint8_t> rec(static_cast<std::size_t>(after.recSize > 0 ? after.recSize : recordSizeOf(after)));
        long n = 0;
        for (const auto& old : records) {
            ++n;
            if (auto lost = moveRecord(old.data(), old.size(), from, rec, to); lost && !allowLoss)
                return fail(path.string() + ": record " + std::to_string(n) + ": " + *lost +
                            " and would lose it (--allow-loss changes it anyway)");
            std::uint32_t len = static_cast<std::uint32_t>(rec.size());
            // A key that the new description makes unique can reject records the old file
            // accepted. That ends the run even when loss is allowed.
            if (const std::int16_t s = fresh.call(keyed::op::Insert, rec, len); s != 0)
                return fail(path.string() + ": record " + std::to_string(n) + " cannot be kept (" +
                            (s == keyed::status::DuplicateKey ? std::string("duplicate key") : "status " + std::to_string(s)) + ")");
        }
        // The count comes from the new file itself, not from the loop. If it cannot be read, -1
        // matches no number of records and the run fails.
        const auto stat = fresh.stat();
        const long total = stat ? static_cast<long>(le16(stat->data() + 6) | (le16(stat->data() + 8) << 16)) : -1;
        if (total != static_cast<long>(records.size()))
            return fail(path.string() + ": the new file holds " + std::to_string(total) + " of " +
                        std::to_string(records.size()) + " records");
    }
    out.changed = true;
    out.records = static_cast<long>(records.size());
    if (dryRun) {
        discard();
        return out;
    }
    out.keptCopy = keptCopyName(path);
    if (auto swapped = swapIn(path, made, out.keptCopy); !swapped) return fail(swapped.error());
    return out;
}

// c4 is null when the library did not start, so it must be tested before use.
struct Library {
    xb::CODE4* c4 = xb::code4init();
    Library() {
        if (c4) {
            xb::code4errOpen(c4, 0);
            xb::code4safety(c4, 0);
        }
    }
    ~Library() {
        if (c4) xb::code4initUndo(c4);
    }
};

platform::Result<RestructureOutcome> restructureTable(const fs::path& path, const DictFileDef& after, bool allowLoss,
                                                      bool dryRun) {
    RestructureOutcome out;
    // CUST.DBF is rebuilt as CUST_NEW.DBF. The stem has to differ, not just the ending, because
    // index and memo files are named after the stem and would otherwise meet the live ones.
    const fs::path made = path.parent_path() / (path.stem().string() + "_NEW.DBF");
    // Declared before the tables' closers, and so destroyed after them: the tables are closed
    // while the library is still up.
    Library lib;
    if (!lib.c4) return platform::fail("the table library did not start");
    xb::DATA4* old = xb::d4open(lib.c4, path.string());
    if (!old) return platform::fail("cannot open " + path.string());
    // Holds a reference to the pointer, not a copy. Code that closes the table early sets the
    // pointer to null, and the destructor then leaves it alone.
    struct Closer {
        xb::DATA4*& d;
        ~Closer() {
            if (d) xb::d4close(d);
        }
    } closeOld{old};
    // The columns as they are and as they are to be.
    struct Column {
        std::string name;
        char type;
        int len, dec;
    };
    auto columnsOf = [](xb::DATA4* d) {
        std::vector<Column> cols;
        for (int j = 1; j <= xb::d4numFields(d); ++j) {
            xb::FIELD4* f = xb::d4fieldJ(d, j);
            cols.push_back({xb::f4name(f), xb::f4type(f), xb::f4len(f), xb::f4decimals(f)});
        }
        return cols;
    };
    // A tag is compared as its alias plus its key expression, in the order the table lists them.
    auto tagsOf = [](xb::DATA4* d) {
        std::vector<std::string> tags;
        for (xb::TAG4* g = xb::d4tagNext(d, nullptr); g; g = xb::d4tagNext(d, g)) tags.push_back(xb::t4alias(g) + " " + xb::t4exprCB(g));
        return tags;
    };
    const std::vector<Column> had = columnsOf(old);
    const std::vector<std::string> hadTags = tagsOf(old);
    std::error_code ec;
    fs::remove(made, ec);
    if (auto created = createDescribedFile(made, after); !created) return platform::fail(created.error());
    const xb::TableFiles madeFiles = xb::tableFiles(made), liveFiles = xb::tableFiles(path);
    auto discard = [&] {
        std::error_code e;
        for (const auto& f : madeFiles.data()) fs::remove(f, e);
        fs::remove(madeFiles.mdxLock, e);
        xb::removeStamps(madeFiles);
    };
    auto fail = [&](const std::string& why) {
        discard();
        return platform::Result<RestructureOutcome>(platform::fail(why));
    };
    xb::DATA4* fresh = xb::d4open(lib.c4, made.string());
    if (!fresh) return fail("cannot open " + made.string());
    Closer closeFresh{fresh};
    const std::vector<Column> want = columnsOf(fresh);
    auto same = [](const std::vector<Column>& a, const std::vector<Column>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].len != b[i].len || a[i].dec != b[i].dec) return false;
        return true;
    };
    // The comparison is with the table just created, not with the description, so both sides are
    // in the library's own terms and no earlier description is needed.
    if (same(had, want) && hadTags == tagsOf(fresh)) {
        xb::d4close(fresh);
        fresh = nullptr;
        discard();
        return out;
    }
    // With no tag selected the records come in physical order, including any that an index leaves
    // out.
    xb::d4tagSelectP(old, nullptr);
    long n = 0;
    for (int rc = xb::d4top(old); rc == 0 && !xb::d4eof(old); rc = xb::d4skip(old, 1)) {
        ++n;
        xb::d4appendStart(fresh, 0);
        // Starts from blanks, so a column the old table lacks does not take over what the record
        // buffer held before.
        xb::d4blank(fresh);
        for (const Column& c : had) {
            xb::FIELD4* from = xb::d4field(old, c.name);
            xb::FIELD4* to = xb::d4field(fresh, c.name);
            const bool memo = c.type == 'M';
            std::string value = memo ? xb::f4memoStr(from) : xb::f4str(from);
            // The trimmed text serves the loss tests and the messages. A number stored as "   12"
            // is reported as 12; a memo keeps its leading spaces.
            std::string kept = value;
            while (!kept.empty() && kept.back() == ' ') kept.pop_back();
            while (!memo && !kept.empty() && kept.front() == ' ') kept.erase(0, 1);
            // Any change of type counts, even from 'N' to 'F'. Here a stored 0 is a value, unlike
            // in a keyed file, because only a column of spaces is empty.
            if (!to || xb::f4type(to) != c.type) {
                if (!kept.empty() && !allowLoss)
                    return fail(path.string() + ": record " + std::to_string(n) + ": " + c.name + " holds \"" + kept +
                                "\" and would lose it (--allow-loss changes it anyway)");
                continue;
            }
            // Memo text has no fixed column width, so there is no length to test.
            if (memo) {
                xb::f4memoAssign(to, value);
                continue;
            }
            if (c.type == 'N' || c.type == 'F') {
                const double v = xb::f4double(from);
                xb::f4assignDouble(to, v);
                // Only size and decimals are filled in, as numberFits reads nothing else. The
                // value has already been assigned, which does no harm: a refusal discards the
                // whole new table.
                DictFieldDef shape;
                shape.size = xb::f4len(to);
                shape.dec = xb::f4decimals(to);
                if (!kept.empty() && !numberFits(v, shape) && !allowLoss)
                    return fail(path.string() + ": record " + std::to_string(n) + ": " + c.name + " holds " + kept +
                                ", which does not fit " + std::to_string(shape.size) + "." + std::to_string(shape.dec) +
                                " (--allow-loss changes it anyway)");
                continue;
            }
            if (static_cast<int>(kept.size()) > xb::f4len(to) && !allowLoss)
                return fail(path.string() + ": record " + std::to_string(n) + ": " + c.name + " holds \"" + kept +
                            "\", longer than " + std::to_string(xb::f4len(to)) + " (--allow-loss changes it anyway)");
            xb::f4assign(to, c.type == 'C' ? value.substr(0, std::min<std::size_t>(value.size(), static_cast<std::size_t>(xb::f4len(to)))) : value);
        }
        // Records marked as deleted are copied with their mark, so they can still be recalled and
        // the record count stays the same.
        if (xb::d4deleted(old)) xb::d4delete(fresh);
        if (const int rc2 = xb::d4append(fresh); rc2 != 0)
            return fail(path.string() + ": record " + std::to_string(n) + " cannot be kept (" +
                        (rc2 == 20 ? std::string("duplicate key") : "error " + std::to_string(rc2)) + ")");
    }
    if (xb::d4recCountDo(fresh) != n)
        return fail(path.string() + ": the new table holds " + std::to_string(xb::d4recCountDo(fresh)) + " of " +
                    std::to_string(n) + " records");
    // Both tables must be closed before their files are renamed; the null pointers keep the
    // closers from closing them again.
    xb::d4close(fresh);
    fresh = nullptr;
    xb::d4close(old);
    old = nullptr;
    out.changed = true;
    out.records = n;
    if (dryRun) {
        discard();
        return out;
    }
    out.keptCopy = keptCopyName(path);
    // The table's companions (index, memo) go with it under the kept name; its stamps go.
    const std::string keptStem = out.keptCopy.string();
    // The two lists run in the same order, since the last loop pairs a new companion with its live
    // name by index.
    const std::vector<fs::path> liveSides{liveFiles.mdx, liveFiles.dbt, liveFiles.fpt};
    const std::vector<fs::path> madeSides{madeFiles.mdx, madeFiles.dbt, madeFiles.fpt};
    xb::removeStamps(liveFiles);
    // The whole kept name is the base here: the index of CUST.DBF kept as CUST.DBF.old becomes
    // CUST.DBF.old plus the index's extension. This has to come before the new companions take the
    // live names.
    for (const fs::path& side : liveSides)
        if (fs::exists(side, ec)) fs::rename(side, keptStem + side.extension().string(), ec);
    // When the table itself cannot be exchanged, its companions go back to their live names, so
    // that table, index and memo belong together again.
    if (auto swapped = swapIn(path, made, out.keptCopy); !swapped) {
        for (const fs::path& side : liveSides)
            if (const fs::path kept = keptStem + side.extension().string(); fs::exists(kept, ec)) fs::rename(kept, side, ec);
        return fail(swapped.error());
    }
    for (std::size_t i = 0; i < madeSides.size(); ++i)
        if (fs::exists(madeSides[i], ec)) fs::rename(madeSides[i], liveSides[i], ec);
    // The new index's lock file was made for its old name, which nobody opens now.
    fs::remove(madeFiles.mdxLock, ec);
    xb::removeStamps(madeFiles);
    return out;
}

}  // namespace

// Takes the first free name, so earlier copies are never overwritten: CUST.DBF.old, then
// CUST.DBF.old2, then CUST.DBF.old3.
fs::path keptCopyName(const fs::path& path) {
    std::error_code ec;
    fs::path name = path.string() + ".old";
    for (int i = 2; fs::exists(name, ec); ++i) name = path.string() + ".old" + std::to_string(i);
    return name;
}

// before matters only for keyed files, whose records do not describe themselves; a table carries
// its own columns.
platform::Result<RestructureOutcome> restructureFile(const fs::path& path, const std::optional<DictFileDef>& before,
                                                     const DictFileDef& after, bool allowLoss, bool dryRun) {
    if (after.recType == 'C') return restructureTable(path, after, allowLoss, dryRun);
    return restructureKeyed(path, before, after, allowLoss, dryRun);
}

// An empty result means the file could not be opened or read, which is different from a count of
// 0.
std::optional<long> recordCount(const fs::path& path, char recType) {
    if (recType == 'C') {
        Library lib;
        xb::DATA4* d = lib.c4 ? xb::d4open(lib.c4, path.string()) : nullptr;
        if (!d) return std::nullopt;
        const long n = xb::d4recCountDo(d);
        xb::d4close(d);
        return n;
    }
    KeyedFile f(path);
    if (f.status() != 0) return std::nullopt;
    const auto stat = f.stat();
    if (!stat) return std::nullopt;
    return static_cast<long>(le16(stat->data() + 6) | (le16(stat->data() + 8) << 16));
}

}  // namespace qv::data
