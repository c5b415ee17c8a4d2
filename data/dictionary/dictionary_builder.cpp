/*
 * Builds a complete set of dictionary tables from a description held in memory. buildDictionary
 * makes a stage directory inside the target, buildInto fills it, and the finished files are then
 * renamed into place. Within buildInto, tableSpecs gives the columns and tags, a TableWriter
 * creates and fills each table, and layOut works out the field offsets that the record-size
 * helpers share. Row errors are kept in the writers and looked at once at the end, before the
 * tables are closed and the memo file is made.
 */
#include "data/dictionary/dictionary_builder.h"

#include "core/shared/field_sizes.h"
#include "data/dictionary/btrv_memo_record.h"
#include "data/dictionary/cb_records.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/errmsg_texts.h"
#include "data/filecheck/checked_version.h"
#include "data/keyed/record_manager.h"
#include "data/pagecheck/disk_space.h"
#include "data/xbase/table_library.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <variant>

namespace qv::data {

using namespace xbase;

namespace {

// errno after a failed write may belong to a later call; a full disk is the cause to name.
std::string causeOf(int err, const std::string& dir) {
    return std::strerror(pagecheck::diskNearlyFull(dir) ? ENOSPC : err);
}

using Names = std::vector<std::string>;

// The expression is a function rather than text because DictBuildOptions::columnName may rename
// columns before the table is created. With the default names, the second FILELOC tag becomes
// "FILENAME+COMPCODE".
struct TagSpec {
    std::string name;
    std::function<std::string(const Names&)> expr;  // over the table's actual column names
};

struct TableSpec {
    std::string name;
    std::vector<FIELD4INFO> columns;
    std::vector<TagSpec> tags;
};

FIELD4INFO col(std::string name, char type, int len, int dec = 0) { return FIELD4INFO{std::move(name), type, len, dec}; }

// Column j (1-based) of a table.
std::function<std::string(const Names&)> column(int j) {
    // j is captured by value, since the returned function is called long after this one has ended.
    return [j](const Names& n) { return n[static_cast<std::size_t>(j - 1)]; };
}

// The order of columns and tags is a contract. The rest of the dictionary code binds columns by
// position, and the look-ups pick tags by index, so FILEDICT's field-name tag must stay third and
// FILEKNUM's key-name tag first. Add new ones at the end.
std::vector<TableSpec> tableSpecs() {
    std::vector<TableSpec> t;
    t.push_back({"FILELOC",
                 {col("BUFFNAME", 'C', 8), col("FILENAME", 'C', 32), col("COMPCODE", 'C', 3), col("RECSIZE", 'N', 6),
                  col("RECTYPE", 'C', 1), col("LOCATION", 'C', 120), col("DESCRIPT", 'C', 40)},
                 {{"BUFFNAME", column(1)}, {"FILENAME", [](const Names& n) { return n[1] + "+" + n[2]; }}}});
    // The offset enters the BUFFOFS key as text of fixed width 5, so that text order equals number
    // order: 12 becomes "   12" and sorts before "  100", where unpadded "12" would sort after
    // "100".
    t.push_back({"FILEDICT",
                 {col("BUFFNAME", 'C', 8), col("FIELDNAME", 'C', 15), col("OFFSET", 'N', 5), col("TYPE", 'C', 1),
                  col("SIZE", 'N', 5), col("DEC", 'N', 2), col("ARRAYELE", 'N', 4), col("UPCASE", 'C', 1),
                  col("DESCRIPT", 'C', 40), col("PICTURE", 'C', 30), col("LCD", 'C', 1), col("HOFFSET", 'N', 5),
                  col("HTYPE", 'C', 1), col("HSIZE", 'N', 5), col("HDEC", 'N', 2), col("HARRAY", 'N', 4)},
                 {{"BUFFFIELD", [](const Names& n) { return n[0] + "+" + n[1]; }},
                  {"BUFFOFS", [](const Names& n) { return n[0] + "+STR(" + n[2] + ",5,0)"; }},
                  {"FIELDNAME", column(2)}}});
    t.push_back({"FILEKNUM",
                 {col("BUFFNAME", 'C', 8), col("KEYNAME", 'C', 15), col("KEYNUM", 'N', 3)},
                 {{"KEYNAME", column(2)}, {"BUFFNAME", column(1)}}});
    {
        // FILEKEY holds one row per file: two leading columns, then eight groups of 24 slots, 194
        // columns in all. Slot s of group g, counting groups from 0, is column 2 + 24 * g + s.
        TableSpec key{"FILEKEY", {col("BUFFNAME", 'C', 8), col("NUMKEYS", 'N', 3)}, {{"BUFFNAME", column(1)}}};
        const struct {
            const char* stem;
            char type;
            int len;
        } groups[] = {{"KEYNAME", 'C', 15}, {"KEYNUM", 'N', 3}, {"KEYFIELD", 'C', 15}, {"KEYSEG", 'N', 3},
                      {"KEYORDER", 'C', 1}, {"KEYDUPS", 'C', 1}, {"KEYMOD", 'C', 1},  {"KEYNULL", 'C', 1}};
        // The whole group goes in before the next begins, so KEYNAME1 to KEYNAME24 are columns 3
        // to 26 and KEYNUM1 is column 27. The row written in buildInto counts on this layout.
        for (const auto& g : groups)
            for (int s = 1; s <= kKeySlots; ++s) key.columns.push_back(col(g.stem + std::to_string(s), g.type, g.len));
        t.push_back(std::move(key));
    }
    t.push_back({"FILEDBF",
                 {col("BUFFNAME", 'C', 8), col("LONGNAME", 'C', 15), col("SHORTNAME", 'C', 10), col("ARRAYELE", 'N', 4),
                  col("STARTNUM", 'N', 5)},
                 {{"LONGNAME", column(2)}}});
    t.push_back({"FILEDFLD",
                 {col("NAME", 'C', 15), col("SIZE", 'N', 5), col("TYPE", 'C', 1), col("DEC", 'N', 2),
                  col("ARRAYELE", 'N', 4), col("UPCASE", 'C', 1), col("PICTURE", 'C', 30), col("DESCRIPT", 'C', 40),
                  col("LCD", 'C', 1), col("RESET", 'C', 1)},
                 {{"NAME", column(1)}}});
    t.push_back({"ERRMSG",
                 {col("NUM", 'N', 5), col("MSG", 'C', 254), col("SZE", 'N', 3)},
                 {{"NUM", [](const Names& n) { return "STR(" + n[0] + ",5,0)"; }}}});
    t.push_back({"WQELFMGR",
                 {col("FILENAME", 'C', 64), col("FILEEXT", 'C', 3), col("FILELUD", 'D', 8), col("FILELUT", 'N', 6),
                  col("FILECURR", 'M', 10), col("FILEBKUP", 'M', 10), col("FILEDESC", 'C', 40)},
                 {{"FILENAME", [](const Names& n) { return n[0] + "+" + n[1]; }}}});
    return t;
}

// One table being filled.
class TableWriter {
public:
    // A failed create does not throw: it leaves d_ null and a message in error_, so check ok()
    // after construction.
    TableWriter(CODE4* c4, const std::filesystem::path& dir, TableSpec spec, const DictBuildOptions& options)
        : name_(spec.name), dir_(dir.string()) {
        Names names;
        for (std::size_t j = 0; j < spec.columns.size(); ++j) {
            FIELD4INFO& f = spec.columns[j];
            // Renaming comes before the name is collected, so the tag expressions built below
            // refer to the columns as they are really created.
            if (options.columnName) f.name = options.columnName(spec.name, static_cast<int>(j + 1), f.name);
            names.push_back(f.name);
        }
        std::vector<TAG4INFO> tags;
        for (const TagSpec& t : spec.tags) tags.push_back(TAG4INFO{t.name, t.expr(names), "", 0, 0});
        d_ = d4create(c4, (dir / (spec.name + ".DBF")).string(), spec.columns, tags);
        if (!d_) {
            // Saved at once, because the calls that build the message could change errno.
            const int err = errno;
            const std::string& cause = code4errorCause(c4);
            error_ = "cannot create " + spec.name + ".DBF (code " + std::to_string(code4errorCode(c4, 0)) +
                     "): " + (cause.empty() ? causeOf(err, dir.string()) : cause);
        }
    }
    ~TableWriter() {
        if (d_) d4close(d_);
    }
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    bool ok() const { return d_ && error_.empty(); }
    const std::string& error() const { return error_; }

    using Value = std::variant<std::string, long>;
    // Values for columns 1, 2, ...; missing ones stay blank.
    void row(const std::vector<std::pair<int, Value>>& values) {
        // After a failed create or append, further rows are ignored. The first error is therefore
        // the one kept, and callers can write many rows and test ok() once.
        if (!ok()) return;
        d4appendStart(d_, 0);
        // Blanks the whole buffer, so columns the caller leaves out do not carry over values from
        // the row before.
        d4blank(d_);
        for (const auto& [j, v] : values) {
            FIELD4* f = d4fieldJ(d_, j);
            if (!f) continue;
            if (const auto* text = std::get_if<std::string>(&v)) {
                // Memo text goes through the memo call with its explicit length, so long contents
                // and embedded NULs are not cut as in a fixed-width column.
                if (f4type(f) == 'M') f4memoAssignN(f, text->data(), text->size());
                else f4assign(f, *text);
            } else {
                f4assignLong(f, std::get<long>(v));
            }
        }
        if (d4append(d_) != 0) error_ = "cannot write a row of " + name_ + ": " + causeOf(errno, dir_);
    }

private:
    std::string name_, dir_;
    DATA4* d_ = nullptr;
    std::string error_;
};

// def points into the DictFileDef that was laid out, so that object must outlive the result and
// its field list must not change meanwhile.
struct LaidOutField {
    const DictFieldDef* def;
    int offset;
    int isize;
};

// Gives each field its offset and internal size, in the order of the file's field list. A negative
// offset means "place it after everything so far". If an internal size of 10 is followed by one of
// 4 with three elements, the fields start at 0 and 10 and the next free byte is 22.
std::vector<LaidOutField> layOut(const DictFileDef& file) {
    std::vector<LaidOutField> out;
    int next = 0;
    for (const DictFieldDef& f : file.fields) {
        int isize = core::GetInternalSize(f.type, f.size);
        // A keyed file's memo field holds its 12-byte link (number, length, stamp) in the record.
        if (f.type == 'M' && file.recType != 'C') isize = std::max(isize, kBtrvMemoLinkSize);
        const int offset = f.offset >= 0 ? f.offset : next;
        out.push_back({&f, offset, isize});
        // Keeps the furthest end reached, so a field laid over earlier ones does not pull the next
        // free byte back. With 22 bytes in use, a 10-byte field at offset 0 leaves it at 22. An
        // element count of 0 takes the room of one.
        next = std::max(next, offset + isize * std::max(f.arrayEle, 1));
    }
    return out;
}

std::string yn(bool b) { return b ? "Y" : "N"; }

}  // namespace

// The size is the furthest field end, not the sum of the sizes, so overlaid fields are not counted
// twice and gaps between fields are included. A file without fields gives 0.
int recordSizeOf(const DictFileDef& file) {
    int size = 0;
    for (const LaidOutField& f : layOut(file)) size = std::max(size, f.offset + f.isize * std::max(f.def->arrayEle, 1));
    return size;
}

std::vector<int> fieldOffsetsOf(const DictFileDef& file) {
    std::vector<int> offsets;
    for (const LaidOutField& f : layOut(file)) offsets.push_back(f.offset);
    return offsets;
}

// Bytes per field with all array elements together, in the same order as fieldOffsetsOf, so the
// two lists can be read side by side.
std::vector<int> fieldBytesOf(const DictFileDef& file) {
    std::vector<int> bytes;
    for (const LaidOutField& f : layOut(file)) bytes.push_back(f.isize * std::max(f.def->arrayEle, 1));
    return bytes;
}

namespace {

// Builds every table in `dir`; `home` is where they will live (the FILELOC rows name it).
platform::Result<void> buildInto(const std::filesystem::path& dir, const std::filesystem::path& home,
                                 const DictionaryContent& content, const DictBuildOptions& options) {

    // Declared before the table map and so destroyed after it: on each return path the writers
    // close their tables while the library is still running.
    struct Library {
        CODE4* c4 = code4init();
        ~Library() {
            if (c4) code4initUndo(c4);
        }
    } lib;
    if (!lib.c4) return platform::fail("the table library did not start");
    // With safety off, d4create replaces a file of the same name instead of failing.
    code4safety(lib.c4, 0);

    std::map<std::string, std::unique_ptr<TableWriter>> tables;
    for (TableSpec& spec : tableSpecs()) {
        // A table skipped here is missing from the map, and table() gives nullptr for it. Only
        // WQELFMGR and FILEDBF can be missing, so only their uses below test the pointer.
        if (spec.name == "WQELFMGR" && !options.createStore) continue;
        if (spec.name == "FILEDBF" && !options.createFiledbf) continue;
        // Copied first, because the spec is moved into the writer before the map entry is made.
        const std::string name = spec.name;
        auto writer = std::make_unique<TableWriter>(lib.c4, dir, std::move(spec), options);
        if (!writer->ok()) return platform::fail(writer->error());
        tables[name] = std::move(writer);
    }
    auto table = [&](const char* name) -> TableWriter* {
        auto it = tables.find(name);
        return it == tables.end() ? nullptr : it->second.get();
    };

    if (options.registerDictionaryTables) {
        std::error_code absEc;
        // The rows name the final directory, since the stage the tables are built in is gone once
        // the build ends.
        std::string location = std::filesystem::absolute(home, absEc).string();
        for (const char* name : {"FILELOC", "FILEDICT", "FILEKNUM", "FILEDFLD", "FILEKEY", "FILEDBF", "ERRMSG"})
            table("FILELOC")->row({{1, std::string(name).substr(0, 8)},
                                   {2, std::string(name)},
                                   {3, std::string("C")},
                                   {4, 0L},
                                   {5, std::string("C")},
                                   {6, location}});
    }
    for (const DictFileDef& file : content.files) {
        const std::string buff = upper(file.buffName);
        // A positive size in the definition wins; otherwise the size comes from the field layout.
        const int recSize = file.recSize > 0 ? file.recSize : recordSizeOf(file);
        table("FILELOC")->row({{1, buff},
                               {2, upper(file.fileName)},
                               {3, upper(file.compCode)},
                               {4, long{recSize}},
                               {5, std::string(1, file.recType)},
                               {6, file.location},
                               {7, file.description}});
        const bool xbaseFile = file.recType == 'C' || file.xbaseColumns;
        // Counts real xBase columns from 1. An array takes one column per element, so fields with
        // element counts 0, 3 and 0 start at columns 1, 2 and 5.
        int column = 1;
        for (const LaidOutField& lf : layOut(file)) {
            const DictFieldDef& f = *lf.def;
            // A zero hType means the H columns repeat the field's own type; their offset, size,
            // decimals and element count are the field's own in either case.
            const char hType = f.hType == 0 ? f.type : f.hType;
            table("FILEDICT")->row({{1, buff},
                                    {2, upper(f.name)},
                                    {3, long{lf.offset}},
                                    {4, std::string(1, f.type)},
                                    {5, long{f.size}},
                                    {6, long{f.dec}},
                                    {7, long{f.arrayEle}},
                                    {8, f.upcase ? std::string("Y") : std::string("N")},
                                    {9, f.description},
                                    {12, long{lf.offset}},
                                    {13, std::string(1, hType)},
                                    {14, long{f.size}},
                                    {15, long{f.dec}},
                                    {16, long{f.arrayEle}}});
            if (xbaseFile) {
                if (TableWriter* dbf = table("FILEDBF")) {
                    // Without a short name the first 10 characters of the long one serve, which is
                    // the width of the SHORTNAME column.
                    const std::string shortName = upper(f.shortName.empty() ? f.name.substr(0, 10) : f.shortName);
                    dbf->row({{1, buff}, {2, upper(f.name)}, {3, shortName}, {4, long{f.arrayEle}}, {5, long{column}}});
                }
                column += std::max(f.arrayEle, 1);
            }
        }
        if (!file.segments.empty()) {
            std::vector<DictKeySegmentDef> segs = file.segments;
            // The loop below sees a new key wherever the number changes, so segments of one key
            // must stand together. The stable sort also keeps them in the order given, which
            // decides their segment numbers.
            std::stable_sort(segs.begin(), segs.end(),
                             [](const auto& a, const auto& b) { return a.keyNum < b.keyNum; });
            // The limit covers the segments of all the file's keys together, because they share
            // the 24 slots of one FILEKEY row.
            if (segs.size() > static_cast<std::size_t>(kKeySlots))
                return platform::fail("file " + buff + " has more than 24 key segments");
            std::vector<std::pair<int, TableWriter::Value>> row{{1, buff}};
            int keys = 0, previous = 0, segNo = 0;
            for (std::size_t i = 0; i < segs.size(); ++i) {
                const auto& s = segs[i];
                const int slot = static_cast<int>(i) + 1;
                // A new number opens a key: it is counted, gets its single FILEKNUM row and
                // restarts the segment count. Segments with key numbers 1, 1, 2 fill slots 1, 2, 3
                // with segment numbers 1, 2, 1 and leave keys at 2.
                if (s.keyNum != previous) {
                    ++keys;
                    segNo = 0;
                    table("FILEKNUM")->row({{1, buff}, {2, upper(s.keyName)}, {3, long{s.keyNum}}});
                }
                ++segNo;
                previous = s.keyNum;
                // Each group lies 24 columns after the one before. For slot 2 the eight values go
                // to columns 4, 28, 52, 76, 100, 124, 148 and 172.
                row.emplace_back(2 + slot, upper(s.keyName));
                row.emplace_back(2 + kKeySlots + slot, long{s.keyNum});
                row.emplace_back(2 + 2 * kKeySlots + slot, upper(s.field));
                row.emplace_back(2 + 3 * kKeySlots + slot, long{segNo});
                row.emplace_back(2 + 4 * kKeySlots + slot, std::string(s.descending ? "D" : "A"));
                // The sense is reversed: the column says whether duplicates are allowed, so a
                // unique key stores "N".
                row.emplace_back(2 + 5 * kKeySlots + slot, std::string(s.unique ? "N" : "Y"));
                row.emplace_back(2 + 6 * kKeySlots + slot, yn(s.modifiable));
                row.emplace_back(2 + 7 * kKeySlots + slot, yn(s.ignoreCase));
            }
            // The key count is known only after the loop. It can still go in last, because row()
            // assigns by column number and not by position in the list.
            row.emplace_back(2, long{keys});
            table("FILEKEY")->row(row);
        }
    }

    for (const DictDefinedFieldDef& f : content.definedFields)
        table("FILEDFLD")->row({{1, upper(f.name)},
                                {2, long{f.size}},
                                {3, std::string(1, f.type)},
                                {4, long{f.dec}},
                                {5, long{f.arrayEle}},
                                {6, yn(f.upcase)},
                                {10, std::string("N")}});

    // Collected in a map first, so a message in the content replaces the default with the same
    // number, and the rows are written once each in ascending order.
    std::map<int, std::string> messages;
    if (content.defaultMessages)
        for (const ErrmsgText& m : defaultErrmsgTexts()) messages[m.number] = std::string(m.text);
    for (const auto& [n, text] : content.messages) messages[n] = text;
    for (const auto& [n, text] : messages)
        table("ERRMSG")->row({{1, long{n}}, {2, text}, {3, static_cast<long>(text.size())}});

    // The contents go to column 5, the FILECURR memo; the backup memo and the description stay
    // blank.
    if (TableWriter* store = table("WQELFMGR"))
        for (const StoreFileDef& f : content.storeFiles)
            store->row({{1, upper(f.name)}, {2, upper(f.ext)}, {3, std::string("20240101")}, {4, 0L}, {5, f.contents}});

    // The one place where row errors surface. It must come before the clear, which destroys the
    // writers and their messages.
    for (auto& [name, writer] : tables)
        if (!writer->ok()) return platform::fail(writer->error());
    // Closes the tables now, so their files are finished before buildDictionary moves them.
    tables.clear();

    if (options.createMemoFile) {
        keyed::PositionBlock pos{};
        keyed::ClientId client{};
        // Passed on below by pointer with its length in a separate variable, which the call takes
        // as its own argument.
        auto spec = memoFileCreateSpec();
        std::uint32_t length = static_cast<std::uint32_t>(spec.size());
        std::array<char, 255> key{};
        // A memo file on a database server is no file to move in afterwards: it is made where it stays.
        const std::string path = ((keyed::recordManagerRoute() ? std::filesystem::absolute(home) : dir) / "WBTRVMEMO.B").string();
        // The key buffer starts zeroed and one byte must stay free for the terminating NUL, so 254
        // characters is the longest path accepted.
        if (path.size() >= key.size()) return platform::fail("memo file path too long: " + path);
        std::copy(path.begin(), path.end(), key.begin());
        const auto status = keyed::recordManagerCall(keyed::op::Create, pos, spec.data(), length, key.data(),
                                                     static_cast<std::uint8_t>(key.size()),
                                                     keyed::create_mode::Overwrite, client);
        // A disk-full status is named directly from the status code; for other failures the cause
        // comes from errno and the free space in the directory.
        if (status != 0)
            return platform::fail("cannot create WBTRVMEMO.B (status " + std::to_string(status) + "): " +
                                  (status == keyed::status::DiskFull ? std::strerror(ENOSPC) : causeOf(errno, dir.string())));
    }
    return {};
}

}  // namespace

// Creates the target directory if needed, builds into a stage below it and moves the results over
// the files of the same name. With the stage inside the target, the renames normally stay within
// one file system, where rename replaces a file in a single step. Files in the target that the
// build does not produce are left alone.
platform::Result<void> buildDictionary(const std::filesystem::path& dir, const DictionaryContent& content,
                                       const DictBuildOptions& options) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return platform::fail("cannot create " + dir.string() + ": " + ec.message());
    // Built beside and moved in only when whole: a full disk or a failure half way leaves the
    // dictionary that was there, never half a new one.
    const fs::path stage = dir / ".qvdictbuild.new";
    // Clears what an interrupted build may have left. Its error is not tested here, because a
    // stage that is still there makes create_directory return false without an error, which is
    // reported as "it exists".
    fs::remove_all(stage, ec);
    if (!fs::create_directory(stage, ec) || ec)
        return platform::fail("cannot create " + stage.string() + ": " + (ec ? ec.message() : "it exists"));
    auto built = buildInto(stage, dir, content, options);
    // Past this point the tables have been closed without a recorded row error; before it, failing
    // costs only the stage.
    if (!built) {
        fs::remove_all(stage, ec);
        return built;
    }
    for (fs::directory_iterator it(stage, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Lock files belong to the tables' engines, which have closed them; the stamps of the
        // checks at open name the files as they were in the stage, and those replaced here.
        auto endsWith = [&](std::string_view tail) {
            // The name must be longer than the tail, so a file called just "-lock" is not taken
            // for a lock file.
            return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (endsWith("-lock") || endsWith("-checked")) continue;
        ::unlink((dir / (name + "-lock")).c_str());
        // The stamp beside the target describes the file about to be replaced, so it goes before
        // the new one takes that name.
        filecheck::removeStamp((dir / name).string());
        if (::rename(it->path().c_str(), (dir / name).c_str()) != 0) {
            // Saved before the clean-up, whose own system calls could overwrite errno.
            const int err = errno;
            fs::remove_all(stage, ec);
            return platform::fail("cannot move " + name + " into " + dir.string() + ": " + std::strerror(err));
        }
    }
    // The loop ends both at the last entry and on a read error; only ec tells them apart, and it
    // is copied to text before remove_all reuses it.
    if (ec) {
        const std::string why = ec.message();
        fs::remove_all(stage, ec);
        return platform::fail("cannot read " + stage.string() + ": " + why);
    }
    // Takes away the lock files and stamps that the loop passed over, along with the stage itself.
    fs::remove_all(stage, ec);
    return {};
}

}  // namespace qv::data
