/*
 * Creates, fills, rebuilds, packs and reindexes xBase tables from the definitions in the data
 * dictionary. Creating, converting and restructuring start from the file's FILELOC row, which
 * names the directory and the buffer whose fields and keys describe the table. DoCodeBaseCreate is
 * their common step: one caller closes the new table at once, one fills it from a Btrieve file,
 * and one first moves the old files aside and then copies their records back. Success goes to the
 * receiving field, while OpenResult takes a number telling what went wrong. The CodeBase handle is
 * shared, so settings changed on it are put back.
 */
#include "library/functions/xbasefiles/xbase_file_functions.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/shared/date_helpers.h"
#include "data/dbfile/btrv.h"
#include "library/filecmds/do_open.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"
#include "data/dictionary/field_lists.h"
#include "data/keyed/record_manager.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/table_files.h"
#include "data/xbase/table_library.h"
#include "data/xbase/xbase_codes.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/date_time.h"
#include "language/values/field_values.h"
#include "language/values/number_text.h"
#include "platform/host.h"

namespace qv::lang {

namespace {

namespace fs = std::filesystem;
namespace xb = data::xbase;
namespace kd = data::keyed;

// xBase day numbers count from the Julian day count's origin.
constexpr std::int32_t kJulianOffset = 2415019;

// Borrowed, not owned: the object must outlive its use here. Null means that conversions run
// without showing progress.
ConversionProgress* gProgress = nullptr;
// Also borrowed. While it is null, renames and removals go straight to the file system.
const RestructureFileOps* gFileOps = nullptr;
// Atomic, so that restructures on two threads of one process still draw different numbers.
std::atomic<unsigned> gRestructureSequence{0};

// The error_code form keeps exceptions out; a failed rename is just false, which the restructure
// answers by putting the files back.
bool osRename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}
bool osRemove(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    // Success means that the file is gone, so a file that never existed counts as removed. Callers
    // can therefore clean up without checking first.
    return !ec && !fs::exists(file, ec);
}
bool renameFile(const fs::path& from, const fs::path& to) { return gFileOps ? gFileOps->rename(from, to) : osRename(from, to); }
bool removeFile(const fs::path& file) { return gFileOps ? gFileOps->remove(file) : osRemove(file); }

// What is ours beside a table: the index's lock file and the stamps of the checks at open
// (the stamps go even where the table's files are kept: they are not the table's).
void removeOwnCompanions(const xb::TableFiles& t) {
    removeFile(t.mdxLock);
    xb::removeStamps(t);
}

std::string upper(std::string s) {
    // toupper is undefined for negative values, which a plain char above 127 may be, hence the
    // step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
std::string padded(std::string s, std::size_t n) {
    // This also cuts: a text longer than n loses its end, so the result is exactly n characters.
    s.resize(n, ' ');
    return s;
}

void warn(const std::string& text) { core::DoWarnErrDirect(text); }

// The dictionary's tables are on a database server: a table file made or changed here would
// not be the one programs open.
bool refusedOnServer(const char* function) {
    if (!xb::serverTables()) return false;
    warn(std::string(function) + " cannot be used while the data files are on the database server.");
    return true;
}

// Ties the progress display to a block: end() is called however the block is left, also by a break
// out of the record loop. The hook is read at each call, so it must not be exchanged while one of
// these lives.
class Progress {
public:
    Progress(std::string_view caption, std::string_view name, std::int64_t total) {
        if (gProgress) gProgress->begin(caption, name, total);
    }
    ~Progress() {
        if (gProgress) gProgress->end();
    }
    void advance(std::int64_t n) {
        if (gProgress) gProgress->advance(n);
    }
};

// The host path of a dictionary directory + name + extension, as the opening command makes it.
std::optional<fs::path> dataFile(std::string_view directory, std::string_view name, std::string_view ext) {
    std::string dir = rtrim(std::string(directory));
    // An empty directory gets no separator, and none is put after DfltPath either. With the
    // directory "DATA", the name "CUST" and "DBF" the result is DfltPath followed by
    // "DATA\CUST.DBF"; "C:\X" or a leading slash leaves DfltPath out.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    const bool absolute = (!dir.empty() && (dir[0] == '\\' || dir[0] == '/')) || (dir.size() > 1 && dir[1] == ':');
    const std::string full = (absolute ? dir : rtrim(data::Btrv->settings().DfltPath) + dir) + std::string(name) + "." + std::string(ext);
    auto p = data::resolveDataPath(full);
    if (!p) return std::nullopt;
    return *p;
}

// The tag name of a dictionary key: a prefix ending in '.' (or else '_') at position 1 to 5 goes.
std::string tagName(std::string name) {
    name = rtrim(name);
    // "CUS.NAME" gives "NAME" and "A_B_C" gives "B_C", while "CUSTNO_ID" stays whole because its
    // '_' is at index 6. A '.' found too far along still rules out the '_': "AB_CDE.F" is kept as
    // it is.
    auto cut = name.find('.');
    if (cut == std::string::npos) cut = name.find('_');
    if (cut != std::string::npos && cut < 5) name = name.substr(cut + 1);
    return rtrim(name);
}

// Gives 0 for a type without a column, on which the creation stops. Decimal numbers (N) become F
// columns, while the types stored through whole numbers, times among them, become N columns;
// convertField relies on this split.
char columnType(char dictType) {
    switch (dictType) {
    case 'A': return 'C';
    case 'D': return 'D';
    case 'L': return 'L';
    case 'M': return 'M';
    case 'N': return 'F';
    case 'B':
    case 'I':
    case 'R':
    case 'T': return 'N';
    default: return 0;
    }
}

// A FILELOC row for the created table under its xBase company code, when there is none.
void registerTable(data::TCBMgr& cb, std::string_view fileName, std::string_view buffName, std::string_view directory,
                   std::string_view compCode, std::int32_t width) {
    std::string code = compCode.empty() ? std::string("C") : std::string(compCode);
    // The first letter is forced to C, so a conversion from a Btrieve file under "B" registers its
    // table under "C", and "B01" becomes "C01". The Btrieve row stays beside it.
    code[0] = 'C';
    // Zero means that the row was found; an existing row is left unchanged.
    if (data::GetFilelocVals(cb, fileName, code) == 0) return;
    xb::DATA4* d = cb.FilelocHandle.FCBFile;
    if (!d) return;
    xb::d4appendStart(d, 0);
    // The record buffer still holds the row looked up last, so it is blanked before the new values
    // go in.
    xb::d4blank(d);
    cb.SetFilelocStr(1, buffName);
    cb.SetFilelocStr(2, fileName);
    cb.SetFilelocStr(3, code);
    cb.SetFilelocStr(5, "C");
    cb.SetFilelocStr(6, directory);
    cb.SetFilelocRecSize(width);
    xb::d4append(d);
    xb::d4flush(d);
}

// Copies of the row's values, because a later lookup, such as the one in registerTable, goes
// through the same FILELOC handle and may move its record.
struct FilelocRow {
    std::string buffName, directory;
    std::int32_t recSize = 0;
};

// The FILELOC row of a file (its result also goes to OpenResult).
std::optional<FilelocRow> filelocRow(core::TPrgData& prg, std::string_view fileName, std::string_view code) {
    data::TCBMgr& cb = data::Btrv->dictionary();
    const std::int32_t rc = data::GetFilelocVals(cb, fileName, code);
    data::SetOpenResult(prg, rc);
    if (rc != 0) return std::nullopt;
    FilelocRow r{cb.GetFilelocStr(1), rtrim(cb.GetFilelocStr(6)), cb.GetFilelocRecSize()};
    // Marks the record as unchanged, so that a mere lookup leads to no write when the shared
    // handle moves on.
    if (cb.FilelocHandle.FCBFile) xb::d4changed(cb.FilelocHandle.FCBFile, 0);
    return r;
}

bool tableFilesExist(const fs::path& dbf) {
    std::error_code ec;
    // An error while looking counts as "not there", and then no confirmation is asked.
    return fs::exists(dbf, ec);
}

}  // namespace

// Null switches the display off again.
void setConversionProgress(ConversionProgress* progress) { gProgress = progress; }
ConversionProgress* conversionProgress() { return gProgress; }
void setRestructureFileOps(const RestructureFileOps* ops) { gFileOps = ops; }

// Returns the new table open, and the caller must close it. On null, OpenResult tells why: 96 for
// the path or the creation itself, 97 for too many keys, 98 for an unusable field list, 99 when
// the user declined. The definition is checked in full before d4create, so a definition refused
// here leaves existing files untouched.
xb::DATA4* DoCodeBaseCreate(core::TPrgData& prg, std::string_view fileName, std::string_view buffName,
                            std::string_view filePath, bool confirm, std::string_view compCode) {
    data::TCBMgr& cb = data::Btrv->dictionary();
    const auto dbf = dataFile(filePath, fileName, "DBF");
    if (!dbf) {
        data::SetOpenResult(prg, 96);
        return nullptr;
    }
    const std::string fullName = rtrim(std::string(filePath)) + std::string(fileName) + ".DBF";
    if (confirm && tableFilesExist(*dbf)) {
        platform::MessageBoxRequest box{"Confirm",
                                        "The file: " + fullName +
                                            " exists.  If you continue you will destroy any existing data. Do you want to continue?",
                                        platform::MsgButtons::OkCancel, platform::MsgIcon::Question, true};
        // Anything but Ok, closing the box included, keeps the existing table.
        if (platform::host().showMessage(box) != platform::MsgResult::Ok) {
            data::SetOpenResult(prg, 99);
            return nullptr;
        }
    }
    std::vector<data::TCBFldInfo> fields;
    // Buffer names are looked up at their full width of 8, filled with blanks.
    if (!data::GetFieldsForInit(cb, padded(std::string(buffName), 8), fields)) {
        data::SetOpenResult(prg, 98);
        return nullptr;
    }
    std::vector<xb::FIELD4INFO> columns;
    for (const auto& f : fields) {
        // The first empty name ends the list; entries after it are not looked at.
        if (f.Name.empty()) break;
        if (f.Typ == 'V') {
            warn("You have a V type field in the " + std::string(buffName) + " FD.  It must be " +
                 "removed before the CodeBase file can be initialized.  Since it may be " +
                 "connected to an index it cannot be done automatically.");
            data::SetOpenResult(prg, 98);
            return nullptr;
        }
        const char type = columnType(f.Typ);
        if (!type) {
            warn("The field " + rtrim(f.Name) + " of type " + std::string(1, f.Typ) + " in the " + std::string(buffName) +
                 " FD has no xBase column type.");
            data::SetOpenResult(prg, 98);
            return nullptr;
        }
        columns.push_back({rtrim(f.Name), type, f.Dsize, f.Dec});
    }
    std::vector<data::TCBKeyInfo> keys;
    std::vector<xb::TAG4INFO> tags;
    // Having no keys is no failure: the table is then created without tags.
    if (data::GetKeysForInit(cb, padded(std::string(buffName), 8), keys)) {
        for (const auto& k : keys) {
            if (k.Name.empty()) break;
            // A key that ignores case is indexed on the upper-case form, so NAME becomes
            // UPPER(NAME).
            tags.push_back({tagName(k.Name), k.IgnoreCase ? "UPPER(" + k.Expr + ")" : k.Expr, k.Filter,
                            k.Unique ? xb::r4unique : 0, k.Descend ? xb::r4descending : 0});
        }
    }
    if (tags.size() > static_cast<std::size_t>(xb::kMaxTags)) {
        warn("The " + std::string(buffName) + " FD has " + std::to_string(tags.size()) + " keys; an xBase table holds at most " +
             std::to_string(xb::kMaxTags) + " tags.");
        data::SetOpenResult(prg, 97);
        return nullptr;
    }
    xb::CODE4* c4 = data::Btrv->codeBase();
    // With safety on, CodeBase refuses to create over an existing file. It is off for this one
    // call, as the question about overwriting has been settled by now, and the former setting
    // returns at once.
    const int safety = xb::code4safety(c4, 0);
    xb::DATA4* d = xb::d4create(c4, dbf->string(), columns, tags);
    xb::code4safety(c4, safety);
    if (!d) {
        // The error stays in the shared CODE4 until it is cleared and would make later CodeBase
        // calls fail as well.
        xb::error4set(c4, 0);
        data::SetOpenResult(prg, 96);
        return nullptr;
    }
    registerTable(cb, fileName, buffName, filePath, compCode, xb::d4recWidthLow(d));
    data::SetOpenResult(prg, 0);
    return d;
}

namespace {

void rf_create_dbf(TFuncOps& fo) {
    core::TPrgData& prg = framePrg();
    if (!data::Btrv || refusedOnServer("CREATE_DBF()")) return SaveLogical(false, fo.RecvFld);
    const std::string name = upper(rtrim(opString(fo, 1)));
    const std::string comp = padded(upper(opString(fo, 2)), 3);
    // A blank code is looked up as "C  " but passed on as three blanks; registerTable then turns
    // its first character into C, which gives the same code.
    const auto row = filelocRow(prg, name, comp == "   " ? std::string("C  ") : comp);
    if (!row) return SaveLogical(false, fo.RecvFld);
    if (data::GetNumFieldsForInit(data::Btrv->dictionary(), padded(row->buffName, 8)) < 0) return SaveLogical(false, fo.RecvFld);
    xb::DATA4* d = DoCodeBaseCreate(prg, name, rtrim(row->buffName), row->directory, opBool(fo, 3), comp);
    // Only the files are wanted here. After the close, the pointer serves merely as a sign of
    // success.
    if (d) xb::d4close(d);
    SaveLogical(d != nullptr, fo.RecvFld);
}

// One Btrieve record's field into its column, by the column's type.
struct DateErrors {
    // Bad dates are counted by column, so that a large file ends with one warning per column and
    // not one per record.
    std::map<std::string, int> byColumn;
};

// The column's type picks the conversion, as a table opened as it is may differ from the
// dictionary. The caller has blanked the record, so a case that assigns nothing leaves the column
// blank.
void convertField(const data::TCBFldInfo& fi, core::Addr base, xb::FIELD4* col, DateErrors& dates) {
    const core::TGetFldInfo info = fieldInfo(fi.Typ, base + fi.Offset, fi.Dsize, fi.Isize, fi.Dec);
    switch (xb::f4type(col)) {
    case 'C': xb::f4assign(col, GetStrValueNoTrim(info)); break;
    case 'D': {
        // The record's own bytes first: a date that is no calendar day shows as zeros in its
        // text and would pass unnoticed.
        if (fi.Typ == 'D') {
            const TQELDate raw = loadDate(core::addressSpace().at(base + fi.Offset));
            // An empty date is no error: the column stays blank and nothing is counted.
            if (raw.empty()) break;
            if (!core::QELValidDate(raw.Day, raw.Month, raw.Year)) {
                ++dates.byColumn[rtrim(fi.Name)];
                xb::f4assignLong(col, 0);
                break;
            }
        }
        const std::string text = GetStrValueNoTrim(info);
        if (trim(text).empty()) break;
        bool ok = false;
        // Also the way for a field that is not of type D but meets a date column: its text is
        // parsed as a date, and what cannot be parsed is counted and set to 0.
        const TQELDate date = CvtStrToDate(fi.Dsize, text, ok);
        if (!ok) {
            ++dates.byColumn[rtrim(fi.Name)];
            xb::f4assignLong(col, 0);
        } else {
            // The offset turns our day count into the Julian one: day 1 becomes 2415020.
            xb::f4assignLong(col, CvtDateToInt(date) + kJulianOffset);
        }
        break;
    }
    case 'F': xb::f4assignDouble(col, GetNumValue(info)); break;
    case 'L': xb::f4assign(col, GetBoolValue(info) ? "Y" : "N"); break;
    case 'N':
        // Times are stored as their whole-number form. Other types go through their text, and a
        // text that is no whole number gives 0.
        if (fi.Typ == 'T') xb::f4assignLong(col, CvtTimeToInt(GetTimeValue(info)));
        else xb::f4assignLong(col, static_cast<long>(parseInteger(trim(GetStrValue(info))).value_or(0)));
        break;
    default: break;  // memo columns stay empty
    }
}

// Fills a table from the Btrieve file of the same name and directory. OpenResult on failure: 84
// reading, 85 appending, 86 a missing column, 87 locking, 88 no buffer, 89 the Btrieve file did
// not open. With 89 the function still gives true, since the table itself is there, so a program
// must look at OpenResult as well.
void rf_convert_to_dbf(TFuncOps& fo) {
    core::TPrgData& prg = framePrg();
    if (!data::Btrv || refusedOnServer("CONVERT_TO_DBF()")) return SaveLogical(false, fo.RecvFld);
    data::TCBMgr& cb = data::Btrv->dictionary();
    const std::string name = upper(rtrim(opString(fo, 1)));
    std::string code = upper(rtrim(opString(fo, 2)));
    // The company code doubles as the Btrieve file's extension: CUST with no code given is read
    // from CUST.B.
    if (code.empty()) code = "B";
    const auto row = filelocRow(prg, name, code);
    if (!row) return SaveLogical(false, fo.RecvFld);
    const std::string buff = padded(row->buffName, 8);
    if (data::GetNumFieldsForInit(cb, buff) < 0) return SaveLogical(false, fo.RecvFld);
    std::vector<data::TCBFldInfo> fields;
    if (!data::GetFieldsForInit(cb, buff, fields)) {
        data::SetOpenResult(prg, 98);
        return SaveLogical(false, fo.RecvFld);
    }
    xb::DATA4* d = nullptr;
    if (opBool(fo, 3)) {
        // The operand asking for confirmation counts only here, since an existing table that is
        // merely filled is not overwritten.
        d = DoCodeBaseCreate(prg, name, rtrim(row->buffName), row->directory, opBool(fo, 4), code);
    } else if (const auto dbf = dataFile(row->directory, name, "DBF")) {
        // Without the create operand the table must be there already; it is filled as it is.
        d = xb::d4open(data::Btrv->codeBase(), dbf->string());
        if (!d) data::SetOpenResult(prg, 96);
    }
    if (!d) return SaveLogical(false, fo.RecvFld);

    // The Btrieve file, read in the order of key 0 by a client of its own.
    const auto keyedPath = dataFile(row->directory, name, code);
    kd::ClientId client{};
    const std::string tag = "QVCNVT" + std::to_string(getpid());
    // Process 4321 gives "QVCNVT4321" and zeros behind it, cut at 16 bytes. A separate client
    // keeps this reading apart from the files the program itself has open.
    std::copy(tag.begin(), tag.begin() + static_cast<long>(std::min<std::size_t>(tag.size(), 16)), client.begin());
    kd::PositionBlock pb{};
    std::array<char, 255> key{};
    std::uint32_t len = 0;
    const std::string keyed = keyedPath ? keyedPath->string() : std::string();
    // Btrieve takes the file name in the key buffer. At most 254 of its 255 bytes are filled, so a
    // closing zero remains.
    std::copy(keyed.begin(), keyed.begin() + static_cast<long>(std::min<std::size_t>(keyed.size(), 254)), key.begin());
    // A path that could not be resolved is treated like status 12, Btrieve's "file not found", and
    // takes the same way out.
    const std::int16_t openStatus = keyed.empty() ? 12 : kd::recordManagerCall(kd::op::Open, pb, nullptr, len, key.data(), 255, -1, client);
    if (openStatus != 0) {
        warn("An error occurred while attempting to open " + name + "." + code +
             "  The CodeBase file has been created but no records have been converted.");
        xb::d4close(d);
        data::SetOpenResult(prg, 89);
        return SaveLogical(true, fo.RecvFld);
    }
    std::array<std::uint8_t, 1024> stat{};
    len = static_cast<std::uint32_t>(stat.size());
    kd::recordManagerCall(kd::op::Stat, pb, stat.data(), len, key.data(), 255, 0, client);
    // The numbers are stored low byte first: 2C 01 is a record length of 300.
    const std::int32_t statLength = stat[0] | (stat[1] << 8);
    // Bytes 6 to 9 hold the record count, used here only for the progress display. The top byte is
    // widened before its shift, so a value of 128 or more does not turn the count negative.
    const std::int64_t total = static_cast<std::int64_t>(stat[6] | (stat[7] << 8) | (stat[8] << 16)) | (static_cast<std::int64_t>(stat[9]) << 24);
    const std::int32_t recLen = row->recSize > 4000 ? row->recSize : statLength;
    // A length of 300 gives a buffer of 400 bytes; a length of zero still gives 101.
    const std::size_t bufLen = static_cast<std::size_t>(std::max(recLen, 1)) + 100;
    const core::Addr base = core::addressSpace().allocate(bufLen);
    bool ok = true;
    int result = 0;
    std::int64_t appended = 0;
    DateErrors dates;
    if (!base) {
        result = 88;
        ok = false;
    } else if (xb::d4lockAll(d) != 0) {
        result = 87;
        ok = false;
    } else {
        Progress progress("Btrieve to DBF Conversion", name + "." + code, total);
        xb::code4optStart(data::Btrv->codeBase());
        xb::d4optimizeWrite(d, 1);
        for (std::uint16_t op = kd::op::GetFirst;; op = kd::op::GetNext) {
            // The call returns the length it read in the same variable, so the full size must be
            // set again before each read.
            len = static_cast<std::uint32_t>(bufLen);
            const std::int16_t st = kd::recordManagerCall(op, pb, core::addressSpace().at(base), len, key.data(), 255, 0, client);
            if (st == 9) break;  // the end: every record is converted
            if (st != 0) {
                warn("An error occurred while reading " + name + "." + code + ": status " + std::to_string(st) +
                     ".  The CodeBase file is left as it was.");
                result = 84;
                ok = false;
                break;
            }
            // Takes the number of the current record, not a step: 1, 2, 3 and so on.
            progress.advance(appended + 1);
            xb::d4recall(d);
            xb::d4appendStart(d, 0);
            xb::d4blank(d);
            for (const auto& fi : fields) {
                if (fi.Name.empty()) break;
                // DBFStart serves as the column's number in the table. A table opened as it is may
                // have no such column, which ends the whole conversion.
                xb::FIELD4* col = xb::d4fieldJ(d, fi.DBFStart);
                if (!col) {
                    result = 86;
                    ok = false;
                    break;
                }
                convertField(fi, base, col, dates);
            }
            if (!ok) break;
            if (xb::d4append(d) != 0) {
                result = 85;
                ok = false;
                break;
            }
            ++appended;
        }
        // The records of a conversion that failed go again: the table is as it was before.
        if (!ok && appended > 0) {
            // The lock on the whole table kept others from appending, so the last records are
            // ours: with 120 records, 20 of them appended, 101 to 120 are marked and then packed
            // away.
            const long count = xb::d4recCountDo(d);
            for (long r = count - appended + 1; r <= count; ++r)
                if (xb::d4go(d, r) == 0) xb::d4delete(d);
            xb::d4flush(d);
            xb::d4pack(d);
        }
        xb::code4optSuspend(data::Btrv->codeBase());
    }
    for (const auto& [column, count] : dates.byColumn)
        warn("Error converting date, will be set to 0: column " + column + ", " + std::to_string(count) +
             (count == 1 ? " record" : " records"));
    xb::d4close(d);
    // Clears what a failed step may have left in the shared CODE4.
    xb::error4set(data::Btrv->codeBase(), 0);
    kd::recordManagerCall(kd::op::Close, pb, nullptr, len, key.data(), 255, 0, client);
    if (base) core::addressSpace().release(base);
    // Set at the end, because creating the table has already put its own 0 there.
    data::SetOpenResult(prg, result);
    SaveLogical(ok, fo.RecvFld);
}

// The table, its index and (with a memo) its memo file.
std::vector<fs::path> dataFilesOf(const xb::TableFiles& t, bool memo) {
    // The memo file is listed only on request, since a table without memo columns has none.
    std::vector<fs::path> v{t.dbf, t.mdx};
    if (memo) v.push_back(t.dbt);
    return v;
}

// Copies the old record's columns into the new blank record, pairing columns by name.
void copyRecord(xb::DATA4* from, xb::DATA4* to, const std::vector<std::pair<xb::FIELD4*, xb::FIELD4*>>& pairs) {
    for (const auto& [nf, of] : pairs) {
        const char nt = xb::f4type(nf), ot = xb::f4type(of);
        switch (nt) {
        case 'C':
        case 'L':
            // Columns of equal type are copied as stored; other types arrive as text without
            // trailing blanks.
            if (nt == ot) xb::f4assignField(nf, of);
            else xb::f4assign(nf, rtrim(xb::f4str(of)));
            break;
        case 'D':
            // A date column takes values only from another date column; from any other type it
            // stays blank.
            if (ot == 'D') xb::f4assignField(nf, of);
            break;
        case 'F':
            if (nt == ot) xb::f4assignField(nf, of);
            else xb::f4assignDouble(nf, xb::f4double(of));
            break;
        // The text is written anew, because a memo column holds only a reference into its own
        // table's memo file.
        case 'M': xb::f4memoAssign(nf, xb::f4memoStr(of)); break;
        case 'N':
            // From another type the fraction is dropped: 12.75 becomes 12.
            if (nt == ot) xb::f4assignField(nf, of);
            else xb::f4assignLong(nf, static_cast<long>(xb::f4double(of)));
            break;
        default: break;
        }
    }
    (void)from;
    (void)to;
}

}  // namespace

// Rebuilds a table by the current dictionary definition. The old files are renamed, a new table is
// created under the live names, the records are copied by column name, and only then do the old
// files go. Until the first rename a failure simply returns; after it, the failures go through
// restore().
bool DoRestructureDBF(core::TPrgData& prg, std::string_view fileName, std::string_view compCode) {
    const auto row = filelocRow(prg, fileName, compCode);
    if (!row) return false;
    const auto dbfPath = dataFile(row->directory, fileName, "DBF");
    if (!dbfPath) return false;
    const xb::TableFiles live = xb::tableFiles(*dbfPath);
    std::error_code ec;
    if (!fs::exists(live.dbf, ec)) return false;
    const bool memo = fs::exists(live.dbt, ec);
    const bool hasIndex = fs::exists(live.mdx, ec);
    xb::CODE4* c4 = data::Btrv->codeBase();
    {
        // Nobody may have the table open while its files change names.
        const int mode = xb::code4accessMode(c4, 2);
        // Mode 2 asks for exclusive use and holds for this open alone. The former mode returns
        // before the result is examined, so both outcomes leave the shared setting as it was.
        xb::DATA4* probe = xb::d4open(c4, live.dbf.string());
        xb::code4accessMode(c4, mode);
        if (!probe) {
            xb::error4set(c4, 0);
            return false;
        }
        xb::d4close(probe);
    }
    // Checked before any file is renamed, so that a buffer without a usable definition costs
    // nothing.
    if (data::GetNumFieldsForInit(data::Btrv->dictionary(), padded(row->buffName, 8)) < 0) return false;

    // A name of its own, so that two restructures in one directory never meet.
    const std::string stem = "$R" + std::to_string(getpid()) + "_" + std::to_string(++gRestructureSequence);
    // The temporary names, such as "$R4321_1.DBF", lie in the table's own directory: a rename
    // cannot cross file systems.
    const xb::TableFiles temp = xb::tableFiles(live.dbf.parent_path() / (stem + ".DBF"));
    // The renames done so far, as live name and temporary name; restore() undoes exactly these.
    std::vector<std::pair<fs::path, fs::path>> moved;
    bool created = false;
    auto restore = [&] {
        // A new table made under the live names goes; the original files come back.
        xb::error4set(c4, 0);
        // Before the creation, the live names may still belong to original files. If renaming the
        // index fails after the table was moved, the index is still in place and must not be
        // deleted.
        if (created) {
            // The memo file is included even if the old table had none, as the new definition may
            // have brought one.
            for (const auto& f : dataFilesOf(live, true)) removeFile(f);
            removeOwnCompanions(live);
        }
        bool back = true;
        // The rename stands before the &&, so the remaining files are still tried after one has
        // failed.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) back = renameFile(it->second, it->first) && back;
        if (back) removeOwnCompanions(temp);
        if (!back)
            warn("The table " + live.dbf.string() + " could not be restored; its data is kept in " + temp.dbf.string() + ".");
        return false;
    };
    for (const auto& [from, to] : {std::pair{live.dbf, temp.dbf}, std::pair{live.mdx, temp.mdx}, std::pair{live.dbt, temp.dbt}}) {
        // A table without an index or memo file has nothing to move under that name.
        if ((from == live.mdx && !hasIndex) || (from == live.dbt && !memo)) continue;
        if (!renameFile(from, to)) return restore();
        moved.emplace_back(from, to);
    }
    // The lock file and stamps describe the old table and must not be found beside the new one.
    removeOwnCompanions(live);

    // No confirmation is asked: the old data is safely out of the way under its temporary names.
    xb::DATA4* fresh = DoCodeBaseCreate(prg, fileName, rtrim(row->buffName), row->directory, false, compCode);
    created = true;  // a failed create may leave files of its own
    if (!fresh) return restore();
    xb::DATA4* old = xb::d4open(c4, temp.dbf.string());
    if (!old) {
        // Closed first, because restore() deletes the files of the new table.
        xb::d4close(fresh);
        return restore();
    }
    std::vector<std::pair<xb::FIELD4*, xb::FIELD4*>> pairs;
    // Looking up a column that is new in the definition finds nothing in the old table. With this
    // setting off, that is an ordinary null and not an error; the column gets no pair and stays
    // blank. Old columns dropped from the definition are not copied.
    const int errFieldName = xb::code4errFieldName(c4, 0);
    for (int j = 1; j <= xb::d4numFields(fresh); ++j) {
        xb::FIELD4* nf = xb::d4fieldJ(fresh, j);
        if (xb::FIELD4* of = xb::d4field(old, xb::f4name(nf))) pairs.emplace_back(nf, of);
    }
    xb::code4errFieldName(c4, errFieldName);
    bool ok = xb::d4lockAll(fresh) == 0;
    {
        Progress progress("Restructure DBF File", std::string(fileName) + ".DBF", xb::d4recCountDo(old));
        xb::code4optStart(c4);
        xb::d4optimizeWrite(fresh, 1);
        // With no tag selected the records come in their stored order, including those a tag's
        // filter would hide.
        xb::d4tagSelectP(old, nullptr);
        std::int64_t n = 0;
        // Without the lock rc starts at -1, so nothing is copied and the function goes on to
        // restore().
        for (int rc = ok ? xb::d4top(old) : -1; ok && rc == 0; rc = xb::d4skip(old, 1)) {
            progress.advance(++n);
            // The mark set for a deleted record would otherwise remain in the buffer and pass to
            // the next copy.
            xb::d4recall(fresh);
            xb::d4appendStart(fresh, 0);
            xb::d4blank(fresh);
            copyRecord(old, fresh, pairs);
            // Deleted records are copied with their mark instead of being skipped, so the others
            // keep their record numbers.
            if (xb::d4deleted(old)) xb::d4delete(fresh);
            if (xb::d4append(fresh) != 0) ok = false;
        }
        xb::code4optSuspend(c4);
    }
    // Both tables are closed before files are removed or renamed back, on success and failure
    // alike.
    xb::d4close(old);
    xb::d4close(fresh);
    if (!ok) return restore();
    // The new table holds everything now; a temporary file that will not go is only a copy.
    for (const auto& f : dataFilesOf(temp, memo)) removeFile(f);
    removeOwnCompanions(temp);
    xb::error4set(c4, 0);
    return true;
}

namespace {

void rf_restructure_dbf(TFuncOps& fo) {
    core::TPrgData& prg = framePrg();
    if (!data::Btrv || refusedOnServer("RESTRUCTURE_DBF()")) return SaveLogical(false, fo.RecvFld);
    // The code is not trimmed, only tested for being blank; a blank one becomes the plain xBase
    // code "C  ".
    std::string code = upper(opString(fo, 2));
    if (rtrim(code).empty()) code = "C  ";
    SaveLogical(DoRestructureDBF(prg, upper(rtrim(opString(fo, 1))), code), fo.RecvFld);
}

void rf_pack_dbf(TFuncOps& fo) {
    // The && gives false without touching the operand when no data layer exists.
    SaveLogical(data::Btrv && data::Btrv->CBPack(opInt(fo, 1)), fo.RecvFld);
}

void rf_reindex_dbf(TFuncOps& fo) {
    SaveLogical(data::Btrv && data::Btrv->CBReindex(opInt(fo, 1)), fo.RecvFld);
}

}  // namespace

void registerXbaseFileFunctions(core::Dispatch& tables) {
    tables.registerFunction(213, rf_create_dbf);
    tables.registerFunction(214, rf_convert_to_dbf);
    tables.registerFunction(246, rf_restructure_dbf);
    tables.registerFunction(252, rf_pack_dbf);
    tables.registerFunction(253, rf_reindex_dbf);
}

}  // namespace qv::lang
