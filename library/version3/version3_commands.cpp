/*
 * Runs a family of numbered commands that work on up to three plain files, four memory areas of
 * the system settings, saved screens, dates and text. Each handler takes its program from PrgData
 * and its operands from fixed positions, and does nothing when no program is set. The file
 * commands meet in NonQelFileNum: one command picks the active slot, opening fills it, and
 * reading, writing, adding fields and closing use the handle found there. Sort set-up, saved
 * screen counts and read positions live in the program's Version3State, so they last from one
 * command to the next.
 */
#include "library/version3/version3_commands.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "core/settings/sys_data.h"
#include "core/startup/run_time_settings.h"
#include "data/dbfile/btrv.h"
#include "language/values/date_time.h"
#include "language/values/program_values.h"
#include "platform/paths/path_resolver.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace qv::core {

namespace {

struct Version3ProgramState final : ProgramState {
    Version3State s;
};

ReplaceProgram replaceProgram = nullptr;

constexpr std::array<std::string_view, 7> kDayNames{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthNames{"January", "February", "March",     "April",
                                                       "May",     "June",     "July",      "August",
                                                       "September", "October", "November", "December"};

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

// A program's file name: as written when it names a drive or share, else in the data
// directory; in either case it must lie inside the data directory.
std::optional<std::filesystem::path> dataFileName(std::string name) {
    name = trimmed(std::move(name));
    if (name.size() > 80) name.resize(80);
    const std::string dir = runTimeSettings().DfltPath;
    if (name.find(":\\") == std::string::npos && name.find("\\\\") == std::string::npos) name = dir + name;
    platform::PathSettings ps;
    ps.base = dir.empty() ? std::filesystem::current_path() : std::filesystem::path(dir);
    ps.defaultRoot = ps.base.root_path();
    auto resolved = platform::PathResolver(ps).resolveWithin(name, {ps.base});
    if (!resolved) return std::nullopt;
    return *resolved;
}

data::TBtrv* btrv() { return data::Btrv; }

// Memory area 1..4 of the system settings; nullptr when it does not exist.
const ExtraMemArea* area(int number) { return SysData ? SysData->memArea(number) : nullptr; }

// Uses SysData unchecked, so the area must come from area(), which gives nullptr when there are no
// settings.
std::span<std::uint8_t> areaBytes(const ExtraMemArea& a) {
    return addressSpace().bytes(a.loc, SysData->MemAreaAllocated);
}

// The area a SAVES3/REDSP3 number names (21..24, 41..44); -1 for a window slot 1..10; 0 bad.
int areaOfStateNumber(std::int32_t n) {
    if (n >= 1 && n <= 10) return -1;
    if (n >= 21 && n <= 24) return n - 20;
    // Both ranges lead to the same four areas: 23 and 43 each give area 3.
    if (n >= 41 && n <= 44) return n - 40;
    return 0;
}

// Compares two keys as character strings of at most n characters ending at a zero byte.
int compareKeys(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes are compared unsigned, so characters above 127 sort after the plain letters.
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

// A text in the program's temporary area, as an alpha source operand.
struct TextSource {
    // The operand only points at the block, so this object has to outlive the call that reads
    // info.
    explicit TextSource(std::string_view text) : block(text.size()) {
        if (!text.empty()) std::memcpy(block.data(), text.data(), text.size());
        info.typ = 'A';
        info.loc = block.addr();
        info.dsize = info.isize = static_cast<std::int32_t>(text.size());
    }
    AddressBlock block;
    TGetFldInfo info;
};

struct IntSource {
    explicit IntSource(std::int32_t value) : block(4) {
        std::memcpy(block.data(), &value, 4);
        info.typ = 'R';
        info.loc = block.addr();
        info.dsize = 11;
        info.isize = 4;
    }
    AddressBlock block;
    TGetFldInfo info;
};

// Shared body of the day and month commands: reads the date operand, then stores a name in an
// alpha target or a number in any other. An empty or zero date gives an empty name or 0.
void assignDayOrMonth(bool month) {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const TSpecLinePtr target = prg->GetSLInfo(0);
    TGetFldInfo to;
    prg->GetFld(target.Typ, target.Loc, to);
    if (to.typ == 0) return;
    const TSpecLinePtr from = prg->GetSLInfo(5);
    TGetFldInfo source;
    prg->GetFld(from.Typ, from.Loc, source);
    const lang::TQELDate date = source.typ ? lang::GetDateValue(source, lang::valueMode(*prg)) : lang::TQELDate{};
    const std::int32_t days = lang::CvtDateToInt(date);
    const bool none = days == 0 || date.empty();
    if (isAlphaOperand(to)) {
        std::string_view name;
        // A day count with remainder 1 gives (1 + 13) % 7 = 0, Sunday, and remainder 0 gives 6,
        // Saturday. Adding 13 also keeps the index from going negative: remainder -6 gives 0. For
        // months, 6 gives 17 % 12 = 5, June.
        if (!none) name = month ? kMonthNames[(date.Month + 11) % 12] : kDayNames[static_cast<std::size_t>(((days % 7) + 13) % 7)];
        TextSource text(name);
        lang::SaveFldValue(*prg, target.Typ, target.Loc, text.info);
    } else {
        // Numbers start at 1, so Sunday is 1 and Saturday is 7, which leaves 0 free to mean no
        // date.
        const std::int32_t number = none ? 0 : month ? date.Month : ((days % 7) + 13) % 7 + 1;
        IntSource value(number);
        lang::SaveFldValue(*prg, target.Typ, target.Loc, value.info);
    }
}

}  // namespace

Version3State& version3State(TPrgData& prg) { return prg.state<Version3ProgramState>().s; }

void setReplaceProgram(ReplaceProgram replace) { replaceProgram = replace; }

// Gives the handle in the active slot; 0 means the warning has been shown and the caller must
// stop. ActiveNonQelFile counts from 1, the array from 0.
std::int32_t GetNonQelFileHndl(TPrgData& prg) {
    const std::int32_t h = prg.NonQelFileNum[static_cast<std::size_t>(prg.ActiveNonQelFile - 1)];
    if (h == 0) DoWarnErr(file_not_open);
    return h;
}

// A file still open in the slot is closed first, otherwise its handle would be lost when
// overwritten.
void SetNonQelFileHndl(TPrgData& prg, std::int32_t handle) {
    auto& slot = prg.NonQelFileNum[static_cast<std::size_t>(prg.ActiveNonQelFile - 1)];
    if (slot != 0 && btrv()) btrv()->CloseFile(slot, false, false);
    slot = handle;
}

void r_spcl_file_num_p30() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    std::int32_t n = prg->GetSLInt(0);
    // Zero stands for file 1; any other number outside 1 to 3 warns and leaves the active file as
    // it was.
    if (n == 0) n = 1;
    if (n < 1 || n > 3) {
        DoWarnErr(bad_spcl_file_num);
        return;
    }
    prg->ActiveNonQelFile = n;
}

void r_opno_p30() {
    TPrgData* prg = PrgData;
    if (!prg || !btrv()) return;
    const std::string given = prg->GetSLString(0);
    const auto file = dataFileName(given);
    if (!file) {
        DoWarnErrMsg(0, non_QEL_file_err, trimmed(given), 0);
        return;
    }
    data::OpenRequest req;
    req.fileName = file->string();
    const char type = static_cast<char>(prg->GetSLTyp(30));
    // Only F is passed on as it is; every other type letter opens as X.
    req.type = type == 'F' ? 'F' : 'X';
    req.size = prg->GetSLInt(36);
    TGetFldInfo buff;
    prg->GetSLFld(41, buff);
    if (buff.typ != 0) req.buff = buff;
    std::int32_t handle = 0;
    // A failure has been warned about (42) by the file layer.
    if (btrv()->Open(prg, req, handle) != data::kOpenOk || handle <= 0) return;
    // The slot is touched only after the open succeeded, so a failed open leaves the earlier file
    // in place. The read position is reset so that the new file does not inherit the old one's
    // state.
    SetNonQelFileHndl(*prg, handle);
    version3State(*prg).positioned[static_cast<std::size_t>(prg->ActiveNonQelFile - 1)] = false;
}

void r_clso_p30() {
    TPrgData* prg = PrgData;
    if (!prg || !btrv()) return;
    const std::int32_t h = GetNonQelFileHndl(*prg);
    if (h == 0) return;
    btrv()->CloseFile(h, false, prg->GetSLTyp(0) == 'Y');
    // Zero marks the slot as closed; without it later commands would go on using a dead handle.
    prg->NonQelFileNum[static_cast<std::size_t>(prg->ActiveNonQelFile - 1)] = 0;
}

void r_read_rec_p30() {
    TPrgData* prg = PrgData;
    if (!prg || !btrv()) return;
    const std::int32_t h = GetNonQelFileHndl(*prg);
    if (h == 0) return;
    const std::int32_t errLabel = prg->GetSLLoc(0);
    auto& b = *btrv();
    bool& positioned = version3State(*prg).positioned[static_cast<std::size_t>(prg->ActiveNonQelFile - 1)];
    // Asks with F until a read has succeeded and with N from then on. The flag is set only after
    // success, so a failed first read is tried again with F.
    b.FindRec(h, positioned ? 'N' : 'F', 0, 0, false, true, false, {}, {}, {}, 0);
    if (b.FStat != 0) {
        b.FileError(errLabel, h, b.FStat, non_QEL_file_err);
        return;
    }
    positioned = true;
}

void r_write_rec_p30() {
    TPrgData* prg = PrgData;
    if (!prg || !btrv()) return;
    const std::int32_t h = GetNonQelFileHndl(*prg);
    if (h == 0) return;
    const std::int32_t errLabel = prg->GetSLLoc(0);
    auto& b = *btrv();
    if (!b.SaveRec(h, true, false) || b.FStat != 0) b.FileError(errLabel, h, b.FStat, non_QEL_file_err);
}

void r_put_fld_p30() {
    TPrgData* prg = PrgData;
    if (!prg || !btrv()) return;
    const std::int32_t h = GetNonQelFileHndl(*prg);
    if (h == 0) return;
    // A missing operand means resetting the buffer; otherwise the field is added to it, and a
    // refusal is shown as a full buffer.
    if (prg->GetSLTyp(0) == 0) {
        btrv()->ResetSeqBuffer(h);
        return;
    }
    TGetFldInfo fld;
    prg->GetSLFld(0, fld);
    if (!btrv()->AddFldToBuff(h, fld)) DoWarnErr(buffer_full_question);
}

void r_saves_p30() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const std::int32_t n = prg->GetSLInt(0);
    if (n == 0) return;
    const int which = areaOfStateNumber(n);
    if (which == 0) throw RunError(illegal_extra_mem_area, std::to_string(n));
    if (which < 0) {
        version3State(*prg).SaveScrn[static_cast<std::size_t>(n - 1)] = programWindows(*prg).Saves(false);
        return;
    }
    const ExtraMemArea* a = area(which);
    if (!a) throw RunError(illegal_extra_mem_area, std::to_string(n));
    const std::int32_t count = programWindows(*prg).Saves(false);
    auto bytes = areaBytes(*a);
    // The count is stored low byte first, so 300 becomes 44, 1, 0, 0 at the start of the area,
    // over whatever was there.
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) >> (8 * i));
}

void r_redsp_p30() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const std::int32_t n = prg->GetSLInt(0);
    if (n == 0) return;
    const int which = areaOfStateNumber(n);
    if (which == 0) throw RunError(illegal_extra_mem_area, std::to_string(n));
    if (which < 0) {
        programWindows(*prg).Redisplay(version3State(*prg).SaveScrn[static_cast<std::size_t>(n - 1)], false);
        return;
    }
    const ExtraMemArea* a = area(which);
    if (!a) throw RunError(illegal_extra_mem_area, std::to_string(n));
    auto bytes = areaBytes(*a);
    // Takes the count back from the low two bytes: 44 and 1 give 44 + 256 = 300.
    const std::int32_t count = bytes[0] | (bytes[1] << 8);
    programWindows(*prg).Redisplay(count, false);
}

void r_sort_p30() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    Version3State& st = version3State(*prg);
    // Operand 20 picks the mode: zero records where the key is found and starts an empty list,
    // anything else inserts the key's present value into the list.
    if (prg->GetSLInt(20) == 0) {
        const std::int32_t n = prg->GetSLInt(0);
        if (!area(n)) {
            DoWarnErr(illegal_extra_mem_area);
            return;
        }
        const TSpecLinePtr key = prg->GetSLInfo(5);
        st.sort = Version3State::Sort3{key.Typ, key.Loc, prg->GetSLInt(10), 0, n};
        return;
    }
    // Adding needs the set-up, a key size and room for one more key.
    const ExtraMemArea* a = st.sort ? area(st.sort->area) : nullptr;
    if (!a) {
        DoWarnErr(illegal_extra_mem_area);
        return;
    }
    auto& s = *st.sort;
    const std::size_t size = s.size > 0 ? static_cast<std::size_t>(s.size) : 0;
    const std::size_t total = SysData->MemAreaAllocated;
    // Room is checked with the new key included: with size 10 and an area of 64 bytes, the sixth
    // key needs 60 and fits, the seventh needs 70 and is refused.
    if (size == 0 || (static_cast<std::size_t>(s.count) + 1) * size > total) {
        DoWarnErr(exceed_extra_mem_size);
        return;
    }
    TGetFldInfo key;
    prg->GetFld(s.keyTyp, s.keyLoc, key);
    // The key's bytes: what the field holds, zero-filled up to the key size.
    std::vector<std::uint8_t> k(size, 0);
    if (key.typ != 0 && key.loc != 0) {
        // Copies no more than the smallest of key size, field size and memory behind the address,
        // so a long key is cut and a short one keeps its zero fill.
        const std::size_t have = std::min<std::size_t>(size, addressSpace().extent(key.loc));
        const std::size_t n = std::min<std::size_t>(have, static_cast<std::size_t>(std::max(key.isize, 0)));
        if (n) std::memcpy(k.data(), addressSpace().bytes(key.loc, n).data(), n);
    }
    auto bytes = areaBytes(*a);
    // The list stays in ascending order. The search stops at the first key greater than the new
    // one, so an equal key goes behind those already there.
    std::size_t at = 0;
    for (std::int32_t i = 0; i < s.count; ++i, at += size)
        if (compareKeys(bytes.data() + at, k.data(), size) > 0) break;
    const std::size_t used = static_cast<std::size_t>(s.count) * size;
    // Source and target can overlap, so memmove is needed to shift the later keys up by one place.
    if (at < used) std::memmove(bytes.data() + at + size, bytes.data() + at, used - at);
    std::memcpy(bytes.data() + at, k.data(), size);
    ++s.count;
}

void r_fill_mem_p30() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const ExtraMemArea* a = area(prg->GetSLInt(0));
    if (!a) {
        DoWarnErr(illegal_extra_mem_area);
        return;
    }
    // Positions count from 1 and are kept in 64 bits so that the sum in the range check cannot
    // overflow. In an area of 100 bytes, start 91 with 10 characters just fits; 11 would be
    // refused.
    std::int64_t start = prg->GetSLInt(5);
    const std::int64_t nchr = prg->GetSLInt(10);
    if (start == 0) start = 1;
    if (nchr == 0) return;
    const std::int64_t total = SysData->MemAreaAllocated;
    if (start < 1 || nchr < 0 || start > total || start - 1 + nchr > total) {
        DoWarnErr(exceed_extra_mem_size);
        return;
    }
    const std::string chr = prg->GetSLString(15);
    auto bytes = areaBytes(*a);
    // Only the first character of the text is used, and an empty text fills with blanks.
    std::memset(bytes.data() + (start - 1), chr.empty() ? ' ' : chr.front(), static_cast<std::size_t>(nchr));
}

void r_equ_mid_p30() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const TSpecLinePtr target = prg->GetSLInfo(0);
    TGetFldInfo to;
    prg->GetFld(target.Typ, target.Loc, to);
    if (to.typ != 'A' && to.typ != 'O') return;
    TGetFldInfo from;
    if (!prg->GetSLMemOrFld(5, 20, from)) return;
    std::string text;
    if (from.typ == 'A') {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(from.isize, 0)),
                                                    addressSpace().extent(from.loc));
        const auto src = addressSpace().bytes(from.loc, n);
        text.assign(src.begin(), src.end());
    } else if (from.typ == 'D' || from.typ == 'T') {
        text = prg->GetString(prg->GetSLTyp(5), prg->GetSLLoc(6));
        if (text.size() > 20) text.resize(20);
    } else {
        return;
    }
    std::int64_t start = prg->GetSLInt(10);
    const std::int64_t nchr = prg->GetSLInt(15);
    if (start == 0) start = 1;
    if (nchr == 0) return;
    if (start < 1 || nchr < 0 || start > static_cast<std::int64_t>(text.size())) {
        DoWarnErr(exceed_extra_mem_size);
        return;
    }
    const std::size_t room = static_cast<std::size_t>(std::max(to.isize, 0));
    auto dst = addressSpace().bytes(to.loc, room);
    // An A target is blanked first, so a short piece leaves no old text behind it; an O target
    // keeps the bytes past the piece.
    if (to.typ == 'A') std::fill(dst.begin(), dst.end(), static_cast<std::uint8_t>(' '));
    const std::size_t from0 = static_cast<std::size_t>(start - 1);
    // With the text ABCDEF, start 3, 10 characters asked and room for 3, the smallest of 10, 3 and
    // 4 is 3, and CDE is copied.
    const std::size_t n = std::min({static_cast<std::size_t>(nchr), room, text.size() - from0});
    std::memcpy(dst.data(), text.data() + from0, n);
    screenServices().RefreshSingleField(target.Typ, target.Loc, to.elemNum);
}

void r_equ_day_p30() { assignDayOrMonth(false); }

void r_equ_mnth_p30() { assignDayOrMonth(true); }

void r_wrap_prt_p30() {
    if (TPrgData* prg = PrgData) version3State(*prg).WrapP30Col = prg->GetSLInt(0);
}

void r_prt_out_wind() {
    if (TPrgData* prg = PrgData) programWindows(*prg).ForceOn = prg->GetSLTyp(0) == 'Y';
}

void r_run_p30() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    std::string name = trimmed(prg->GetSLString(0));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto slash = name.find_last_of("\\/");
    // Looks for a dot only from the last separator on, so SUB.DIR\MENU still becomes
    // SUB.DIR\MENU.RUN.
    if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) name += ".RUN";
    const auto file = dataFileName(name);
    std::error_code ec;
    if (!file || !std::filesystem::is_regular_file(*file, ec)) {
        DoWarnErrDirect("The program: " + name + " does not exist and cannot be run");
        return;
    }
    if (!replaceProgram) {
        DoWarnErrDirect("The program: " + name + " does not exist and cannot be run");
        return;
    }
    replaceProgram(*prg, file->string());
}

void registerVersion3Commands(Dispatch& tables) {
    tables.registerCommand(172, r_spcl_file_num_p30);
    tables.registerCommand(175, r_opno_p30);
    tables.registerCommand(61, r_clso_p30);
    tables.registerCommand(173, r_read_rec_p30);
    tables.registerCommand(174, r_write_rec_p30);
    tables.registerCommand(62, r_put_fld_p30);
    tables.registerCommand(169, r_saves_p30);
    tables.registerCommand(170, r_redsp_p30);
    tables.registerCommand(63, r_sort_p30);
    tables.registerCommand(122, r_fill_mem_p30);
    tables.registerCommand(176, r_equ_mid_p30);
    tables.registerCommand(177, r_equ_day_p30);
    tables.registerCommand(178, r_equ_mnth_p30);
    tables.registerCommand(171, r_wrap_prt_p30);
    tables.registerCommand(179, r_prt_out_wind);
    tables.registerCommand(166, r_run_p30);
}

}  // namespace qv::core
