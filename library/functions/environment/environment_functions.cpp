/*
 * Answers a program's questions about its surroundings: date settings, files and directories,
 * windows, output settings and run state, plus date arithmetic. The handlers read their operands
 * from the TFuncOps they are given, compute one value and store it in the field named by RecvFld;
 * failures come back as false, 0 or an empty date. Run state is kept per program in
 * ProgramRunFlags, while CloseAll is one flag for all programs. registerEnvironmentFunctions ties
 * the function numbers to the handlers and brings in the settings functions as well.
 */
#include "library/functions/environment/environment_functions.h"
#include "library/functions/environment/settings_functions.h"

#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/settings/sys_data.h"
#include "core/shared/date_helpers.h"
#include "core/startup/run_time_settings.h"
#include "data/dbfile/btrv.h"
#include "data/dictionary/dict_globals.h"
#include "data/store/file_mgr_store.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/program_values.h"
#include "library/output/output_destination.h"
#include "library/output/visual_control.h"

#include <algorithm>
#include <filesystem>

namespace qv::lang {

bool CloseAll = false;

namespace {

namespace fs = std::filesystem;

// Hangs the flags on the program's own data, so two programs running at once do not see each
// other's values. programRunFlags is the way to them.
struct RunFlagsState final : core::ProgramState {
    ProgramRunFlags flags;
};

void saveText(const std::string& s, std::int32_t recv) { SaveAlpha(s, s.size(), recv); }

// Operand text can come with trailing blanks or zero bytes, which would otherwise become part of a
// file name. Text of nothing but those becomes empty.
std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Gives no path for an empty name as well as for one that cannot be resolved. Callers test the
// result before touching the disk, so both cases end as false.
std::optional<fs::path> hostPath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto r = data::dataPathResolver().resolve(name);
    if (!r) return std::nullopt;
    return *r;
}

// A bare name is looked up in the data directory; one with a drive and a backslash or a
// network name as it is given.
std::string withDataDirectory(const std::string& name) {
    // With a data directory of "/data", "CUST.DAT" becomes "/data/CUST.DAT", while "C:\X.DAT" and
    // "/tmp/x" stay as they are. A relative name with a folder in it, such as "sub/x", is put
    // under the data directory too.
    if (name.find(":\\") != std::string::npos || name.find("\\\\") != std::string::npos || name.empty() ||
        name.front() == '/')
        return name;
    const std::string& dflt = core::runTimeSettings().DfltPath;
    if (dflt.empty()) return name;
    return dflt + (dflt.back() == '/' || dflt.back() == '\\' ? "" : "/") + name;
}

// A missing operand has no type and yields the empty date, which validDate then turns away.
TQELDate dateOperand(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    return info.typ ? GetDateValue(info, valueMode(framePrg())) : TQELDate{};
}

bool validDate(TQELDate d) { return !d.empty() && core::QELValidDate(d.Day, d.Month, d.Year); }

void rf_date_type(TFuncOps& fo) {
    const char c = dateTimeSettings().DateType;
    SaveAlpha(std::string_view(&c, 1), 1, fo.RecvFld);
}

void rf_date_separator(TFuncOps& fo) {
    const char c = dateTimeSettings().DateSeparator;
    SaveAlpha(std::string_view(&c, 1), 1, fo.RecvFld);
}

void rf_load_ovl(TFuncOps& fo) {
    ProgramRunFlags& f = programRunFlags(framePrg());
    const core::TGetFldInfo info = opFld(fo, 1);
    // Cleared first, so that a shorter or missing operand leaves zeros and not the rest of an
    // earlier header.
    f.OvlLoadInfo.fill(0);
    if (info.loc && info.typ != 'C') {
        // The smallest of three sizes is copied: the 94-byte buffer, the operand's declared size
        // and what its address really spans. A 200-byte operand gives 94 bytes; a 50-byte one
        // gives 50 and leaves 44 zeros. A negative size is raised to 0 first, because as size_t it
        // would become huge.
        const std::size_t n = std::min<std::size_t>({f.OvlLoadInfo.size(), static_cast<std::size_t>(std::max(info.isize, 0)),
                                                     core::addressSpace().extent(info.loc)});
        const auto b = core::addressSpace().bytes(info.loc, n);
        std::copy(b.begin(), b.end(), f.OvlLoadInfo.begin());
    }
    f.OvlActive = true;
    SaveLogical(true, fo.RecvFld);
}

void rf_load_obj(TFuncOps&) {}

void rf_lib_path(TFuncOps& fo) {
    std::string p = core::runTimeSettings().DfltPath;
    // A longer path is cut to its first 255 characters without any error.
    if (p.size() > 255) p.resize(255);
    saveText(p, fo.RecvFld);
}

// The handle WINDEF stores and WINACT takes: the window's reference as the program keeps it.
void rf_window_ptr(TFuncOps& fo) {
    // Without an active window the handle is 0.
    core::TWindow* w = core::programWindows(framePrg()).GetActive();
    SaveRec(w ? static_cast<std::int32_t>(w->handle) : 0, fo.RecvFld);
}

// True only when the directory exists afterwards: a refused create is a failure.
void rf_make_dir(TFuncOps& fo) {
    const auto path = hostPath(trimmedRight(opText(fo, 1)));
    std::error_code ec;
    // One level is created: for "A/B" with no "A" the create fails and the answer is false. A
    // directory that was there already gives true. The error code keeps the call from throwing.
    if (path) fs::create_directory(*path, ec);
    SaveLogical(path && fs::is_directory(*path, ec), fo.RecvFld);
}

// An existing target is replaced, as programs expect.
void rf_copy_file(TFuncOps& fo) {
    const auto from = hostPath(trimmedRight(opText(fo, 1)));
    const auto to = hostPath(trimmedRight(opText(fo, 2)));
    std::error_code ec;
    // The source must be an ordinary file; a directory or a missing file gives false before
    // anything is written.
    bool ok = from && to && fs::is_regular_file(*from, ec);
    if (ok) ok = fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec) && !ec;
    SaveLogical(ok, fo.RecvFld);
}

void rf_quit(TFuncOps& fo) { SaveLogical(CloseAll, fo.RecvFld); }
void rf_elem_num(TFuncOps& fo) { SaveRec(programRunFlags(framePrg()).LastEnterElemNum, fo.RecvFld); }
void rf_clicked_on(TFuncOps& fo) { SaveLogical(programRunFlags(framePrg()).ClickedOnField, fo.RecvFld); }
void rf_win_laser_print(TFuncOps& fo) { SaveLogical(core::outputSettings(framePrg()).PrintLaser, fo.RecvFld); }
void rf_direct(TFuncOps& fo) { SaveLogical(core::outputSettings(framePrg()).PrintDirect, fo.RecvFld); }

// The base window's size in whole cells; 0 without one (a Windows-style program has none).
std::int32_t baseCells(bool rows) {
    const core::TWindow* base = core::programWindows(framePrg()).BaseWind;
    if (!base) return 0;
    return rows ? base->MaxRows : base->MaxCols;
}
void rf_max_rows(TFuncOps& fo) { SaveInt(static_cast<std::uint16_t>(baseCells(true)), fo.RecvFld); }
void rf_max_cols(TFuncOps& fo) { SaveInt(static_cast<std::uint16_t>(baseCells(false)), fo.RecvFld); }

void rf_which_size(TFuncOps& fo) {
    // Text sizes 9, 16 and 18 are reported as 1, 2 and 3. Any other size, or no settings loaded,
    // gives 0.
    const std::int32_t size = core::SysData ? core::SysData->TextSize : 0;
    SaveInt(size == 9 ? 1 : size == 16 ? 2 : size == 18 ? 3 : 0, fo.RecvFld);
}

void rf_file_exists(TFuncOps& fo) {
    const std::string name = trimmedRight(opText(fo, 1));
    // When operand 2 is true and the file manager is in use, the dictionary alone decides and the
    // disk is not looked at. The name goes in as given there, without the data directory.
    if (opBool(fo, 2) && core::runTimeSettings().UseFileMgr && data::Btrv)
        return SaveLogical(data::FindMgrFile(data::Btrv->dictionary(), name), fo.RecvFld);
    const auto path = hostPath(withDataDirectory(name));
    std::error_code ec;
    // A directory of that name does not count as a file.
    SaveLogical(path && fs::exists(*path, ec) && !fs::is_directory(*path, ec), fo.RecvFld);
}

void rf_dir_exists(TFuncOps& fo) {
    // Unlike rf_file_exists, this does not put the data directory before a bare name; the path
    // resolver gets it as it is. rf_make_dir and rf_copy_file do the same.
    const auto path = hostPath(trimmedRight(opText(fo, 1)));
    std::error_code ec;
    SaveLogical(path && fs::is_directory(*path, ec), fo.RecvFld);
}

void rf_days_in_month(TFuncOps& fo) {
    const TQELDate d = dateOperand(fo, 1);
    // An invalid or empty date gives 0, so a program can tell it from a real month; any day in
    // February 2024 gives 29.
    SaveInt(static_cast<std::uint16_t>(validDate(d) ? core::DaysInMonth(d.Month, d.Year) : 0), fo.RecvFld);
}

void rf_leap_year(TFuncOps& fo) {
    const TQELDate d = dateOperand(fo, 1);
    SaveLogical(validDate(d) && core::IsLeapYear(d.Year), fo.RecvFld);
}

void rf_inc_month(TFuncOps& fo) { SaveDate(IncMonth(dateOperand(fo, 1), opInt(fo, 2)), fo.RecvFld); }

}  // namespace

// Returns a reference, so what a caller writes through it stays with the program.
ProgramRunFlags& programRunFlags(core::TPrgData& prg) { return prg.state<RunFlagsState>().flags; }

TQELDate IncMonth(TQELDate d, std::int32_t months) {
    if (!validDate(d)) return {};
    // Counts months from year 0 so that the year carries by itself. 31 January 2024 plus 1 is
    // 24288 + 0 + 1 = 24289, which is year 2024, month 2, and the day drops to 29. 15 January 2024
    // minus 1 is 24287, which is December 2023. 64 bits keep a large operand from overflowing.
    const std::int64_t index = static_cast<std::int64_t>(d.Year) * 12 + (d.Month - 1) + months;
    // Integer division rounds toward zero, so -5 / 12 would pass for year 0; -1 stands in for all
    // years before it.
    const std::int64_t year = index >= 0 ? index / 12 : -1;
    const int month = static_cast<int>(index - year * 12) + 1;
    // Has to come before the lines below: they look up the month's length and narrow the year to
    // 16 bits, where a year out of range would wrap into a false date.
    if (year < core::MinYear || year > core::MaxYear) return {};
    const int last = core::DaysInMonth(month, static_cast<int>(year));
    return TQELDate{static_cast<std::uint8_t>(std::min<int>(d.Day, last)), static_cast<std::uint8_t>(month),
                    static_cast<std::uint16_t>(year)};
}

// The numbers are what a call is looked up by, so changing one sends that call to another handler.
// The settings functions are registered from here, so a caller needs this one function for both
// groups.
void registerEnvironmentFunctions(core::Dispatch& tables) {
    tables.registerFunction(181, rf_date_type);
    tables.registerFunction(182, rf_date_separator);
    tables.registerFunction(183, rf_load_ovl);
    tables.registerFunction(185, rf_load_obj);
    tables.registerFunction(186, rf_lib_path);
    tables.registerFunction(187, rf_window_ptr);
    tables.registerFunction(188, rf_make_dir);
    tables.registerFunction(189, rf_copy_file);
    tables.registerFunction(195, rf_quit);
    tables.registerFunction(196, rf_elem_num);
    tables.registerFunction(197, rf_clicked_on);
    tables.registerFunction(198, rf_win_laser_print);
    tables.registerFunction(199, rf_max_rows);
    tables.registerFunction(200, rf_max_cols);
    tables.registerFunction(201, rf_direct);
    tables.registerFunction(203, rf_which_size);
    tables.registerFunction(221, rf_file_exists);
    tables.registerFunction(270, rf_dir_exists);
    tables.registerFunction(271, rf_days_in_month);
    tables.registerFunction(272, rf_leap_year);
    tables.registerFunction(273, rf_inc_month);
    registerSettingsFunctions(tables);
}

}  // namespace qv::lang
