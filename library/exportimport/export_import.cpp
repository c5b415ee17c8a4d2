/*
 * Implements the commands that write records or array elements to a text or dBASE file and read
 * them back. Export checks its operands, finds the first record, opens and locks the file, then
 * turns each record into one block of bytes written at a tracked position. Import reads one record
 * of text at a time, cuts it into one value per target, stores the values and saves the record.
 * The layout letter steers both: D is a dBASE table, L delimited lines, X one value per line, F
 * and S plain lines. Both work on core::PrgData and Btrv, and return at once when either is null.
 */
#include "library/exportimport/export_import.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/memory/address_space.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "data/dbfile/btrv.h"
#include "data/dictionary/dict_globals.h"
#include "library/exportimport/dbase3_header.h"
#include "library/filecmds/range_walk.h"
#include "language/values/date_time.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "language/vocabulary/specline.h"
#include "platform/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace qv::data {

namespace sl = lang::specline;
namespace fs = std::filesystem;

namespace {

// The layout letter of the TYPE operand; 0 (the warning shown) when the commands refuse it.
char layoutLetter(core::TPrgData& prg, std::int32_t offset) {
    // Only the first letter counts, in either case, so "dbase" gives D. A missing or empty operand
    // falls through to the general refusal.
    const std::string t = prg.GetSLTyp(offset) ? prg.GetSLString(offset) : std::string();
    const char c = t.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (c == 'D' || c == 'F' || c == 'L' || c == 'S' || c == 'X') return c;
    core::DoWarnErr(c == 'I' || c == 'Y' ? core::sylk_dif_not_supported : core::cant_imp_exp_pro);
    return 0;
}

char delimiterOf(core::TPrgData& prg, std::int32_t offset) {
    // A comma unless the operand gives a text; of a longer text only the first character is used.
    const std::string d = prg.GetSLTyp(offset) ? prg.GetSLString(offset) : std::string();
    return d.empty() ? ',' : d[0];
}

// For typ 'C' the real value type is in CBFldType, so conversions must ask here and not read typ
// directly.
char valueType(const core::TGetFldInfo& f) { return f.typ == 'C' ? f.CBFldType : f.typ; }
bool isAlphaType(char t) { return t == 'A' || t == 'V'; }

// The width a value takes: dates their 8 digits, a logical one letter in a table.
std::int32_t widthOf(const core::TGetFldInfo& f, char layout) {
    const char t = valueType(f);
    if (t == 'D') return 8;
    // Only the table layout shortens a logical; elsewhere it keeps its display size. The max below
    // turns a negative size into 0, since the result is later cast to an unsigned width.
    if (t == 'L' && layout == 'D') return 1;
    return std::max(f.dsize, 0);
}

std::string fitted(std::string s, std::size_t width, bool rightAlign) {
    // Text keeps its beginning and right-aligned values their end: at width 3, "ABCDE" gives "ABC"
    // and "12345" gives "345". Shorter ones are padded, so "42" at width 6 gets four blanks in
    // front.
    if (s.size() > width) return rightAlign ? s.substr(s.size() - width) : s.substr(0, width);
    return rightAlign ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::string dateDigits(const lang::TQELDate& d) {
    // An empty date becomes eight blanks, so the columns after it stay in place.
    if (d.empty()) return std::string(8, ' ');
    char buf[16];
    // The remainders keep each part within its digits, so the text always has eight: 5 March 2024
    // gives "20240305".
    std::snprintf(buf, sizeof buf, "%04u%02u%02u", unsigned{d.Year} % 10000u, unsigned{d.Month} % 100u,
                  unsigned{d.Day} % 100u);
    return buf;
}

// A value's text at its width (the fixed layout), before a layout trims it.
std::string fixedText(core::TPrgData& prg, const core::TGetFldInfo& f, char layout) {
    const lang::ValueMode mode = lang::valueMode(prg);
    const char t = valueType(f);
    const auto width = static_cast<std::size_t>(widthOf(f, layout));
    switch (t) {
        case 'D': return dateDigits(lang::GetDateValue(f, mode));
        case 'L': {
            const bool v = lang::GetBoolValue(f, mode) != 0;
            if (layout == 'D') return v ? "T" : "F";
            // These two layouts have no fixed columns, so the word is not padded; the fixed ones
            // get "True" filled up to the field's width.
            if (layout == 'L' || layout == 'S') return v ? "True" : "False";
            return fitted(v ? "True" : "False", width, false);
        }
        default: break;
    }
    std::string s = lang::GetStrValueNoTrim(f, mode);
    if (isAlphaType(t) || t == 'M') return fitted(std::move(s), width, false);
    // Trimmed before it is right-aligned, so blanks already in the number's text do not push its
    // digits out of the column.
    return fitted(trimmed(s), width, true);
}

char dbaseType(char t) {
    switch (t) {
        case 'B': case 'I': case 'N': case 'R': return 'N';
        case 'D': return 'D';
        case 'L': return 'L';
        // Types not named above, memos among them, are exported as character columns.
        default: return 'C';
    }
}

// A file descriptor closed on every way out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAllAt(int fd, const std::string& bytes, off_t at) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite may take only part of the bytes, so the loop goes on from what is done. The
        // position is passed in, and the descriptor's own file offset plays no part.
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Another export writing the file holds its lock: the usual question decides between
// waiting and giving up.
bool lockForWriting(int fd, core::TPrgData& prg, const std::string& name) {
    for (;;) {
        // The structure must be zeroed, since this kind of lock requires l_pid to be 0. A length
        // of 0 covers the file to its end, however far it grows. The lock belongs to the open
        // file, so it also holds between two exports in one process and ends when the descriptor
        // is closed.
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
        // The question comes after each failed attempt. Declining it gives up; otherwise the lock
        // is tried again after 200 milliseconds.
        if (!Btrv || !Btrv->DisplayLockInfo(&prg, name)) return false;
        platform::host().sleepFor(std::chrono::milliseconds(200));
    }
}

std::optional<fs::path> hostPath(const std::string& name) {
    // A blank name and one that cannot be resolved both give nullopt, which the callers report as
    // a file that cannot be opened.
    if (trimmed(name).empty()) return std::nullopt;
    auto r = dataPathResolver().resolve(trimmed(name));
    if (!r) return std::nullopt;
    return *r;
}

void refreshIf(bool display) {
    if (display) core::screenServices().RefreshForm();
}

// Stores a text into a target through the value layer (numbers and times convert from it).
void storeText(core::TPrgData& prg, const core::TGetFldInfo& target, const std::string& text) {
    // The value layer takes its source by address, so the text is put in a block that has one. The
    // block is at least one byte long even for an empty text, and it is released on return.
    core::AddressBlock cell(std::max<std::size_t>(text.size(), 1));
    if (!cell) return;
    std::memcpy(cell.data(), text.data(), text.size());
    const auto n = static_cast<std::int32_t>(text.size());
    lang::SaveFldValue(prg, target, target.FldSpecLoc, lang::fieldInfo('A', cell.addr(), n, n));
}

void storeValue(core::TPrgData& prg, const core::TGetFldInfo& target, std::string text) {
    const char t = valueType(target);
    if (isAlphaType(t) || t == 'M') {
        // An empty value is stored as one blank, then padded to the field's size; a memo is
        // neither padded nor cut.
        if (text.empty()) text = " ";
        if (t != 'M') text = fitted(std::move(text), static_cast<std::size_t>(std::max(target.dsize, 1)), false);
        storeText(prg, target, text);
        return;
    }
    if (t == 'D') {
        lang::TQELDate d;
        const std::string digits = text.substr(0, std::min<std::size_t>(8, text.size()));
        // Only eight digits in a row are taken as a date: "20240315" becomes 2024, 3 and 15. With
        // anything else d stays as it was constructed and is stored like that.
        if (digits.size() == 8 && std::all_of(digits.begin(), digits.end(), ::isdigit)) {
            d.Year = static_cast<std::uint16_t>(std::stoi(digits.substr(0, 4)));
            d.Month = static_cast<std::uint8_t>(std::stoi(digits.substr(4, 2)));
            d.Day = static_cast<std::uint8_t>(std::stoi(digits.substr(6, 2)));
        }
        core::AddressBlock cell(4);
        if (!cell) return;
        lang::storeDate(cell.data(), d);
        lang::SaveFldValue(prg, target, target.FldSpecLoc, lang::fieldInfo('D', cell.addr(), 8, 4));
        return;
    }
    if (t == 'L') {
        const std::string v = trimmed(text);
        const char c = v.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
        core::AddressBlock cell(1);
        if (!cell) return;
        // Only a first letter F or N, in either case, stores 0, so both "False" and "No" are
        // understood.
        cell.data()[0] = c != 'F' && c != 'N' ? 1 : 0;
        lang::SaveFldValue(prg, target, target.FldSpecLoc, lang::fieldInfo('L', cell.addr(), 5, 1));
        return;
    }
    std::string v = trimmed(text);
    // A blank number is stored as zero, so the conversion from text gets a digit to work on.
    if (v.empty()) v = "0";
    storeText(prg, target, v);
}

}  // namespace

// Returns exactly one value per field; fields past the end of the line come back empty. At the top
// of each round p stands on the delimiter that ended the value before. For "a,,b" the values are
// "a", an empty text and "b".
std::vector<std::string> splitDelimitedLine(std::string_view line, char dlm, const std::vector<DelimitedField>& fields) {
    std::vector<std::string> out;
    std::size_t p = 0;
    // A line that starts with its own delimiter (neither comma nor TAB) has it skipped.
    if (dlm != ',' && dlm != '\t' && !line.empty() && line[0] == dlm) p = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0 && p < line.size() && line[p] == dlm) ++p;
        // Quotes count only for text fields separated by commas, matching what the export writes.
        // The line "Smith, J",42 gives Smith, J and 42, because the comma inside the quotes is not
        // searched.
        if (fields[i].alpha && dlm == ',' && p < line.size() && line[p] == '"') {
            const std::size_t close = line.find('"', p + 1);
            // Without a closing quote the rest of the line is the value, and the remaining fields
            // are empty.
            if (close == std::string_view::npos) {
                out.emplace_back(line.substr(p + 1));
                p = line.size();
            } else {
                out.emplace_back(line.substr(p + 1, close - p - 1));
                p = std::min(line.find(dlm, close + 1), line.size());
            }
            continue;
        }
        // A missing delimiter gives npos, which min turns into the line's end, so p never passes
        // it.
        const std::size_t end = std::min(line.find(dlm, p), line.size());
        out.emplace_back(line.substr(p, end - p));
        p = end;
    }
    return out;
}

// Everything that can be refused from the operands alone is checked before the file is opened, so
// such a refusal leaves an existing file untouched. After that point Fd closes the file, and with
// it the lock, on each return.
void r_export() {
    core::TPrgData* prg = core::PrgData;
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    const char layout = layoutLetter(*prg, sl::export_type_typ);
    if (!layout) return;
    const bool mem = prg->GetSLFlag(sl::export_mem_flg);
    std::int32_t h = 0, key = optionalSLInt(*prg, sl::export_key_typ);
    if (prg->GetSLTyp(sl::export_file_typ) != 0) {
        h = b.FindSLFileHandle(*prg, sl::export_file_typ, true);
    } else if (!mem) {
        h = prg->FPrimaryHndl;
        // The primary file's key applies only when the command names neither a file nor a key; a
        // named file does not inherit it.
        if (prg->GetSLTyp(sl::export_key_typ) == 0) key = prg->FPrimaryKey;
    }
    if (!mem && !b.CheckHandle(h)) {
        core::DoWarnErr(core::must_have_handle);
        return;
    }
    const auto items = ListOperands(*prg, sl::export_main_typ);
    const bool display = prg->GetSLFlag(sl::export_disp_flg);
    const char dlm = delimiterOf(*prg, sl::export_dlm_typ);
    const auto doWhile = prg->GetSLInfo(sl::export_while_typ), doFor = prg->GetSLInfo(sl::export_for_typ);

    // The columns, from the operands as they resolve now.
    std::vector<Dbase3Column> columns;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Element 0 is resolved here only for its type and size; the values are fetched again for
        // each record.
        const auto f = RangeElement(*prg, items[i], 0);
        if (!f) return;
        const std::int32_t w = widthOf(*f, layout);
        total += w;
        // A column's length is a single byte in the table header, so a wider field is refused
        // instead of being cut.
        if (layout == 'D' && w > 255) {
            core::DoWarnErrDirect("The field " + OperandName(*prg, items[i]) +
                                  " is too long for a dBASE table: a column holds at most 255 characters.");
            return;
        }
        std::string name = OperandName(*prg, items[i]);
        // Items without a name are numbered from 1 by position: a nameless third item becomes
        // FIELD3.
        if (name.empty()) name = "FIELD" + std::to_string(i + 1);
        // The cap at 255 matters only outside the table layout, where wider fields are allowed and
        // this length does not shape the output.
        columns.push_back({name, dbaseType(valueType(*f)), static_cast<std::uint8_t>(std::min(w, 255)),
                           static_cast<std::uint8_t>(dbaseType(valueType(*f)) == 'N' ? f->dec : 0)});
    }
    if (total > 65535) {
        core::DoWarnErr(core::max_imp_exp_rec_sze);
        return;
    }
    // With at most 255 columns of 255 bytes, a record takes 1 + 65025 = 65026 bytes and fits the
    // header's 16-bit length.
    if (layout == 'D' && columns.size() > kDbase3MaxColumns) {
        core::DoWarnErrDirect("A dBASE table holds at most 255 fields: this export lists " +
                              std::to_string(columns.size()) + ".");
        return;
    }
    std::int32_t num = 0;
    if (mem) {
        num = optionalSLInt(*prg, sl::export_num_typ);
        if (num <= 0) {
            core::DoWarnErr(core::no_array_fld);
            return;
        }
        // The smallest listed array sets the limit: asking for 50 elements with arrays of 100 and
        // 20 warns and exports 20.
        if (const auto [size, field] = SmallestArray(*prg, items); size > 0 && num > size) {
            WarnBeyondArray(*prg, field);
            num = size;
        }
    }
    RangeCounter counter(*prg, sl::export_cntr_typ, true);
    TScope scope;
    if (!mem) {
        StartValueArgs a{h, key, display, true, false, false, doWhile, doFor, sl::export_scope_flg,
                         prg->GetSLInfo(sl::export_start_typ)};
        // Moves to the first record, which the loop below writes before it looks for the next.
        // Doing this before the file is opened means a failed start does not empty it.
        if (!MoveStartValue(b, *prg, a, scope)) return;
    }

    const std::string name = prg->GetSLTyp(sl::export_to_typ) ? prg->GetSLString(sl::export_to_typ) : std::string();
    const auto path = hostPath(name);
    const bool append = prg->GetSLTyp(sl::export_apnd_typ) && !prg->GetSLString(sl::export_apnd_typ).empty() &&
                        std::toupper(static_cast<unsigned char>(prg->GetSLString(sl::export_apnd_typ)[0])) == 'Y';
    Fd out;
    bool created = false;
    if (path) {
        // An existing file is only ever truncated once this export holds it.
        out.fd = ::open(path->c_str(), O_RDWR | O_CLOEXEC);
        if (out.fd < 0 && errno == ENOENT) {
            // O_EXCL makes this fail if another program created the file since the first open, so
            // created is true only for a file that is really new.
            out.fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            created = out.fd >= 0;
        }
        if (out.fd >= 0 && !lockForWriting(out.fd, *prg, trimmed(name))) {
            ::close(out.fd);
            // Marks the descriptor as closed, so that Fd does not close the same number a second
            // time.
            out.fd = -1;
        }
        if (out.fd >= 0 && !append && !created && ::ftruncate(out.fd, 0) != 0) {
            ::close(out.fd);
            out.fd = -1;
        }
    }
    if (out.fd < 0) {
        core::DoWarnErrMsg(0, core::exp_file_open_err, trimmed(name), 0);
        return;
    }
    std::uint32_t written = 0;
    // Text layouts go on from here: at 0 for a new or emptied file, at the old end when appending.
    // The table layout sets its own position below.
    off_t at = ::lseek(out.fd, 0, SEEK_END);
    std::uint32_t recordLength = 1;
    for (const auto& c : columns) recordLength += c.length;
    if (layout == 'D') {
        std::uint8_t head[32];
        Dbase3Counts counts;
        // Only an append reads the old header. In the other cases got is 0, and so a new header is
        // written.
        const ssize_t got = append ? ::pread(out.fd, head, sizeof head, 0) : 0;
        if (got == 32 && readDbase3Counts(head, counts)) {
            // Records of another shape would corrupt the table: refused, the file as it was.
            if (counts.recordLength != recordLength || counts.headerLength != 33 + 32 * columns.size()) {
                core::DoWarnErrMsg(0, core::exp_file_open_err, trimmed(name), 0);
                return;
            }
            written = counts.records;
            // Worked out from the header's count, not from the file's size: 129 header bytes and
            // 10 records of 17 give 299. An end-of-file byte left there by another program is
            // overwritten.
            at = static_cast<off_t>(counts.headerLength) + static_cast<off_t>(counts.records) * recordLength;
        } else {
            const auto now = std::chrono::system_clock::to_time_t(platform::host().now());
            std::tm tm{};
            localtime_r(&now, &tm);
            // The count starts as 0 and is filled in after the last record.
            const auto header = dbase3Header(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, columns);
            if (::ftruncate(out.fd, 0) != 0 ||
                !writeAllAt(out.fd, std::string(header.begin(), header.end()), 0)) {
                core::DoWarnErr(core::err_export_file);
                return;
            }
            at = static_cast<off_t>(header.size());
        }
    }

    // Writes one record and returns false when the export has to stop. The line is put together
    // completely before it is written, so a value that cannot be resolved leaves no partial
    // record. Only a record written in full moves the position and the count.
    auto writeRecord = [&](std::int32_t elem) {
        std::string line;
        // The blank is the deletion flag of a record that is not deleted, the extra 1 in
        // recordLength.
        if (layout == 'D') line = " ";
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto f = RangeElement(*prg, items[i], elem);
            if (!f) return false;
            std::string text = fixedText(*prg, *f, layout);
            switch (layout) {
                case 'L': {
                    text = trimmed(text);
                    // Quoting protects commas inside a text; it is done only with the comma,
                    // because the import looks for quotes only then.
                    if (dlm == ',' && isAlphaType(valueType(*f))) text = '"' + text + '"';
                    if (i > 0) line += dlm;
                    line += text;
                    break;
                }
                case 'S': line += trimmed(text); break;
                case 'X': line += text + "\r\n"; break;
                case 'D': line += fitted(text, columns[i].length, false); break;
                default: line += text; break;
            }
        }
        // A table has records of fixed length without line ends, and layout X has already ended
        // each value's line.
        if (layout != 'D' && layout != 'X') line += "\r\n";
        if (!writeAllAt(out.fd, line, at)) {
            core::DoWarnErr(core::err_export_file);
            return false;
        }
        at += static_cast<off_t>(line.size());
        ++written;
        return true;
    };

    const std::int32_t tempStart = prg->TempDataUsed;
    if (mem) {
        for (std::int32_t i = 0; i < num; ++i) {
            // A skipped element still counts towards num. FOR is tested first, so WHILE is not
            // looked at for an element that FOR rejects.
            if (doFor.Typ != 0 && !prg->GetBool(doFor.Typ, doFor.Loc)) {
                counter.advance();
                continue;
            }
            if (doWhile.Typ != 0 && !prg->GetBool(doWhile.Typ, doWhile.Loc)) break;
            if (!writeRecord(counter.value())) break;
            counter.advance();
        }
    } else {
        while (CheckScope(scope)) {
            if (!writeRecord(0)) break;
            // Moves to the next record that passes FOR and WHILE; any status other than 0 ends the
            // export.
            if (b.FindRec(h, 'N', 0, 0, false, true, false, {}, doWhile, doFor, key) != 0) break;
            counter.advance();
            refreshIf(display);
            // Puts temporary data back to its mark after each record, so its use does not grow
            // with the length of the file.
            prg->TempDataUsed = tempStart;
        }
    }
    if (layout == 'D') {
        // Stored low byte first at offset 4 of the header: 300 records give 44, 1, 0, 0. An append
        // started from the old count, so this is the total. It is also done after a loop that
        // stopped on an error, and then counts the records written in full.
        std::string count(4, '\0');
        for (int i = 0; i < 4; ++i) count[static_cast<std::size_t>(i)] = static_cast<char>(written >> (8 * i));
        writeAllAt(out.fd, count, 4);
    }
}

// Targets are filled first, then FOR is tested, then the record is saved. Without the memory flag
// a valid file handle is needed; with it the values go to the array element the counter names, and
// nothing is saved.
void r_import() {
    core::TPrgData* prg = core::PrgData;
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    const char layout = layoutLetter(*prg, sl::import_type_typ);
    if (!layout) return;
    const bool mem = prg->GetSLFlag(sl::import_mem_flg);
    std::int32_t h = 0;
    if (prg->GetSLTyp(sl::import_to_typ) != 0) h = b.FindSLFileHandle(*prg, sl::import_to_typ, true);
    if (!mem && !b.CheckHandle(h)) {
        core::DoWarnErr(core::must_have_handle);
        return;
    }
    const auto targets = ListOperands(*prg, sl::import_main_typ);
    const bool display = prg->GetSLFlag(sl::import_disp_flg);
    const char dlm = delimiterOf(*prg, sl::import_dlm_typ);
    const auto doFor = prg->GetSLInfo(sl::import_for_typ);
    // For a file, zero or less means no limit. Arrays need a positive count, because it bounds the
    // elements that are filled.
    std::int32_t maxa = optionalSLInt(*prg, sl::import_maxa_typ);
    if (mem) {
        if (maxa <= 0) {
            core::DoWarnErr(core::no_array_fld);
            return;
        }
        if (const auto [size, field] = SmallestArray(*prg, targets); size > 0 && maxa > size) {
            WarnBeyondArray(*prg, field);
            maxa = size;
        }
    }
    // The widths and kinds of the targets as they resolve now.
    std::vector<std::int32_t> widths;
    std::vector<DelimitedField> kinds;
    for (const auto& t : targets) {
        const auto f = RangeElement(*prg, t, 0);
        if (!f) return;
        const char vt = valueType(*f);
        widths.push_back(vt == 'L' && layout == 'D' ? 1 : widthOf(*f, layout));
        kinds.push_back({isAlphaType(vt)});
    }
    const std::string name = prg->GetSLTyp(sl::import_from_typ) ? prg->GetSLString(sl::import_from_typ) : std::string();
    const auto path = hostPath(name);
    // Read only and shared: the file may be open elsewhere, and it is never changed here.
    std::ifstream in;
    if (path) in.open(*path, std::ios::binary);
    if (!in) {
        core::DoWarnErrMsg(0, core::Imp_file_open_err, trimmed(name), 0);
        return;
    }
    Dbase3Counts counts;
    if (layout == 'D') {
        std::uint8_t head[32];
        // A file too short for its header, or whose records have no length, is no table.
        if (!in.read(reinterpret_cast<char*>(head), sizeof head) || !readDbase3Counts(head, counts) ||
            counts.recordLength < 1) {
            core::DoWarnErrMsg(0, core::err_import_file, trimmed(name), 0);
            return;
        }
        // Skips the column descriptors without reading them. Records are cut by the widths of the
        // targets, which therefore have to match the table's columns in order and width.
        in.seekg(counts.headerLength);
    }
    RangeCounter counter(*prg, sl::import_cntr_typ, true);
    const std::int32_t tempStart = prg->TempDataUsed;
    auto nextLine = [&](std::string& line) {
        if (!std::getline(in, line)) return false;
        // getline removes only the line feed, so this lets files with either kind of line end be
        // read.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    for (std::int32_t done = 0; !prg->QuitPrg; ++done) {
        // done counts records taken from the file, including those FOR rejects. The counter has
        // already moved on to the next record, hence the step back.
        if (maxa > 0 && done >= maxa) {
            counter.set(counter.value() - 1);  // the counter holds the last record taken
            break;
        }
        // Fields the file does not fill start blank, and no record that was current is overwritten.
        if (!mem) b.ClearBuffer(h, false, true);
        std::vector<std::string> values;
        std::string line;
        if (layout == 'D') {
            line.resize(counts.recordLength);
            // A rest shorter than a full record ends the import, which also disposes of a lone
            // end-of-file byte after longer records. The header's record count is not consulted.
            if (!in.read(line.data(), counts.recordLength)) {
                counter.set(counter.value() - 1);
                break;
            }
            // The first byte is the deletion flag; left in place, it would shift each value by one
            // character.
            line.erase(0, 1);
        } else if (!nextLine(line)) {
            counter.set(counter.value() - 1);  // the counter holds the records read
            break;
        }
        bool ended = false;
        if (layout == 'L') {
            values = splitDelimitedLine(line, dlm, kinds);
        } else if (layout == 'X') {
            values.push_back(line);
            // The first value is already read, so one more line is needed per further target. With
            // three targets and only two lines left, the incomplete group is dropped.
            for (std::size_t i = 1; i < targets.size() && !ended; ++i) {
                if (!nextLine(line)) ended = true;
                else values.push_back(line);
            }
        } else {
            // Widths 10 and 6 take characters 0 to 9 and 10 to 15. A line that ends early gives
            // shorter or empty values, not an error.
            std::size_t p = 0;
            for (const std::int32_t w : widths) {
                values.push_back(p < line.size() ? line.substr(p, static_cast<std::size_t>(w)) : std::string());
                p += static_cast<std::size_t>(w);
            }
        }
        if (ended) {
            counter.set(counter.value() - 1);
            break;
        }
        for (std::size_t i = 0; i < targets.size() && i < values.size(); ++i)
            if (const auto t = RangeElement(*prg, targets[i], mem ? counter.value() : 0)) storeValue(*prg, *t, values[i]);
        // Tested only now because the condition may refer to the fields just filled. A rejected
        // record still moves the counter.
        if (doFor.Typ != 0 && !prg->GetBool(doFor.Typ, doFor.Loc)) {
            counter.advance();
            continue;
        }
        refreshIf(display);
        if (!mem) {
            // Cleared so that the test below sees the status of this save and not one left from an
            // earlier call.
            b.FStat = 0;
            // A duplicate key is skipped alike on a keyed file (5) and on an xBase table (20).
            if (!b.SaveRec(h, false, false) && b.FStat != 5 && b.FStat != 20) {
                core::DoWarnErrDirect("Error while trying to save a record in the Import command.  Error code: " +
                                      std::to_string(b.FStat));
                break;
            }
        }
        // Reached after a skipped duplicate too, so the counter follows the records read, not
        // those saved.
        counter.advance();
        prg->TempDataUsed = tempStart;
    }
}

// Both handlers take no arguments: they find their operands through core::PrgData when called, so
// it has to point at the running program by then.
void registerExportImportCommands(core::Dispatch& tables) {
    tables.registerCommand(80, r_export);
    tables.registerCommand(112, r_import);
}

}  // namespace qv::data
