/*
 * Answers questions about open files, keys and records, locks records, and moves xBase memos to
 * and from disk files. The handlers that need the file layer share data::Btrv, which can be null,
 * so they test it first, several of them through openHandle. rf_file_stor works on a field of the
 * calling program from framePrg instead, and shows a warning for a wrong field or a file it cannot
 * open or write.
 */
#include "library/functions/records/record_functions.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "data/dbfile/btrv.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/date_time.h"
#include "language/values/program_values.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::lang {

namespace {

namespace fs = std::filesystem;

// Zero bytes at the end count as padding here, just as blanks do.
std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The handle operand when it names an open file; 0 otherwise (no message).
std::int32_t openHandle(const TFuncOps& fo, std::size_t k) {
    if (!data::Btrv) return 0;
    const std::int32_t h = opInt(fo, k);
    return data::Btrv->control(h) ? h : 0;
}

void rf_ifdupcb(TFuncOps& fo) {
    const std::int32_t h = openHandle(fo, 1);
    // A handle of 0 also covers a null data::Btrv, so the test of h has to stand before the call
    // through the pointer. rf_get_file_type and rf_deleted rely on the same rule.
    SaveLogical(h && data::Btrv->ChkDupCB(h, upper(trimmedRight(opText(fo, 2))), false), fo.RecvFld);
}

void rf_lock_rec(TFuncOps& fo) {
    const std::int32_t action = opInt(fo, 2);
    if (!data::Btrv) return SaveLogical(false, fo.RecvFld);
    data::TBtrv& b = *data::Btrv;
    // Without multi-user mode the two LockRecord actions report success before the handle is even
    // read. Action 2 still asks for the file's status.
    if (!b.settings().MultiUser && (action == 0 || action == 1)) return SaveLogical(true, fo.RecvFld);
    const std::int32_t h = opInt(fo, 1);
    switch (action) {
    case 0: return SaveLogical(b.LockRecord(h, true), fo.RecvFld);
    case 1: return SaveLogical(b.LockRecord(h, false), fo.RecvFld);
    case 2: return SaveLogical(b.GetFileStatus(3, h), fo.RecvFld);
    default: return;
    }
}

// The platform date-time value of a date and a time as a file stamp in local time.
std::time_t stampOf(TQELDate date, TQELTime time) {
    const double v = SetDateTo(date) + SetTime(time);
    const double days = std::floor(v);
    // Rounding to whole seconds takes out the small binary error of the day fraction, which
    // truncation could turn into a lost second.
    const auto seconds = static_cast<long long>(std::llround((v - days) * 86400.0));
    std::tm tm{};
    tm.tm_year = -1;   // 1899: day 0
    tm.tm_mon = 11;
    // mktime normalises a day far outside the month, so the day count can be added straight to 30
    // December 1899. A value of 2.5 gives day 32 and 43200 seconds, which is noon on 1 January
    // 1900.
    tm.tm_mday = 30 + static_cast<int>(days);
    tm.tm_sec = static_cast<int>(seconds);
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void rf_file_stor(TFuncOps& fo) {
    core::TPrgData& prg = framePrg();
    const std::string name = trimmedRight(opText(fo, 1));
    const std::string file = trimmedRight(opText(fo, 2));
    const std::int32_t loc = prg.FindFldByName(upper(name));
    if (loc < 0) {
        core::DoWarnErrDirect("Unable to find field: " + name);
        return SaveLogical(false, fo.RecvFld);
    }
    core::TGetFldInfo field;
    prg.GetFld('F', loc, field);
    // Both field checks come before any file is opened, so naming the wrong field cannot empty an
    // existing file in the export branch.
    if (field.typ != 'C') {
        core::DoWarnErrDirect("Not a CodeBase field: " + name);
        return SaveLogical(false, fo.RecvFld);
    }
    if (field.CBFldType != 'M') {
        core::DoWarnErrDirect("Not a Memo field: " + name);
        return SaveLogical(false, fo.RecvFld);
    }
    const auto path = data::dataPathResolver().resolve(file);
    const std::int32_t action = opInt(fo, 3);
    if (action == 0) {
        std::ifstream in;
        if (path) in.open(*path, std::ios::binary);
        if (!in) {
            core::DoWarnErrDirect("Unable to open file: " + file);
            return SaveLogical(false, fo.RecvFld);
        }
        std::ostringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        // At least one byte is asked for, so that an empty file still has a block whose address
        // can be passed on; the length given to fieldInfo stays 0.
        core::AddressBlock cell(std::max<std::size_t>(text.size(), 1));
        if (!cell) return SaveLogical(false, fo.RecvFld);
        std::copy(text.begin(), text.end(), cell.data());
        SaveFldValue(prg, field, loc, fieldInfo('A', cell.addr(), static_cast<std::int32_t>(text.size()),
                                                 static_cast<std::int32_t>(text.size())));
        // The memo is read back and compared, so a text that was cut or changed on its way into
        // the field gives false. An empty text counts as stored without a match.
        return SaveLogical(GetStrValueNoTrim(field, valueMode(prg)) == text || text.empty(), fo.RecvFld);
    }
    if (action != 1) return;
    std::ofstream out;
    if (path) out.open(*path, std::ios::binary | std::ios::trunc);
    if (!out) {
        core::DoWarnErrDirect("Unable to create file: " + file);
        return SaveLogical(false, fo.RecvFld);
    }
    const std::string memo = GetStrValueNoTrim(field, valueMode(prg));
    out.write(memo.data(), static_cast<std::streamsize>(memo.size()));
    // Closing flushes the buffered bytes, so a full disk may show only here; the stream has to be
    // tested after this.
    out.close();
    // A failed write is a failure: the program must not take a short file for its memo.
    if (!out) {
        core::DoWarnErrDirect("Unable to write to file: " + file);
        return SaveLogical(false, fo.RecvFld);
    }
    const core::TGetFldInfo d = opFld(fo, 4), t = opFld(fo, 5);
    const ValueMode mode = valueMode(prg);
    // An operand whose typ is 0 was not given: the date then falls back to an empty TQELDate and
    // the time to 0.
    const std::time_t when = stampOf(d.typ ? GetDateValue(d, mode) : TQELDate{}, t.typ ? GetTimeValue(t, mode) : 0);
    const timespec times[2] = {{when, 0}, {when, 0}};
    // The stamp is set after the file is closed, because a later write would move the modification
    // time again. Access and modification time both get the same value.
    utimensat(AT_FDCWD, path->c_str(), times, 0);
    SaveLogical(true, fo.RecvFld);
}

void rf_get_key_num(TFuncOps& fo) {
    const std::string key = trimmedRight(opText(fo, 1));
    // The cast keeps the stored number within 0 to 65535; a return of -1 would be stored as 65535.
    SaveInt(static_cast<std::uint16_t>(data::Btrv ? data::GetKeyNum(data::Btrv->dictionary(), key) : 0), fo.RecvFld);
}

void rf_get_file_type(TFuncOps& fo) {
    const std::int32_t h = openHandle(fo, 1);
    const char c = h ? data::Btrv->GetFileType(h) : ' ';
    SaveAlpha(std::string_view(&c, 1), 1, fo.RecvFld);
}

// True for an xBase record that is NOT marked deleted: programs rely on this sense.
void rf_deleted(TFuncOps& fo) {
    const std::int32_t h = openHandle(fo, 1);
    // A handle that names no open file gives false as well, so false alone does not prove that the
    // record is marked.
    SaveLogical(h && data::Btrv->CBRecDeleted(h), fo.RecvFld);
}

}  // namespace

void registerRecordFunctions(core::Dispatch& tables) {
    tables.registerFunction(247, rf_ifdupcb);
    tables.registerFunction(260, rf_lock_rec);
    tables.registerFunction(261, rf_file_stor);
    tables.registerFunction(264, rf_get_key_num);
    tables.registerFunction(267, rf_get_file_type);
    tables.registerFunction(268, rf_deleted);
}

}  // namespace qv::lang
