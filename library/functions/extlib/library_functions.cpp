/*
 * Lets a program load shared objects, call their routines and close them again. A load puts the
 * dlopen handle into a free slot of the program's own state and returns the slot's number; the
 * call and the release take that number, so a load has to come first. A call writes the operand
 * values into one byte array, hands the routine that array with its highest index, and then stores
 * the array's bytes back into the field operands. The slots belong to one program, while the list
 * of allowed directories is shared by the whole process.
 */
#include "library/functions/extlib/library_functions.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/program_values.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace qv::lang {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSlots = 16;
// Zero bytes after the array, so that a routine that reads or writes a little past the
// length it was given does not touch other memory.
constexpr std::size_t kGuardBytes = 4096;

// Without a value until setLibraryDirectories is called. An empty list that was set is still used
// in place of the defaults, and then no library loads.
std::optional<std::vector<fs::path>> configured;

// The program's libraries; they are released when the program ends.
struct LibrarySlots final : core::ProgramState {
    std::array<void*, kSlots> handles{};
    // A released slot holds null, so a library closed by rf_remove_dll is not closed a second time
    // here.
    ~LibrarySlots() override {
        for (void* h : handles)
            if (h) dlclose(h);
    }
};

LibrarySlots& slots() { return framePrg().state<LibrarySlots>(); }

std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Inside an allowed directory, symbolic links followed.
bool allowed(const fs::path& file) {
    std::error_code ec;
    // canonical fails for a file that does not exist, so a missing library is refused here and
    // gets the same message as one in a wrong directory.
    const fs::path real = fs::canonical(file, ec);
    if (ec) return false;
    for (const auto& dir : libraryDirectories()) {
        // The directory is resolved as well, because a link in its path would otherwise make the
        // two paths differ. One that cannot be resolved is passed over.
        const fs::path d = fs::weakly_canonical(dir, ec);
        if (ec) continue;
        auto rel = real.lexically_relative(d);
        // Compared by path component, not by text: under /opt/qv, the file /opt/qv/lib/a.so gives
        // lib/a.so and passes, while /opt/qvx/a.so gives ../qvx/a.so and is refused.
        if (!rel.empty() && *rel.begin() != ".." && rel.is_relative()) return true;
    }
    return false;
}

// Returns the slot number, 1 to 16, or 0 when nothing was loaded. Only a refused path shows a
// message; an empty name, full slots and a failing dlopen just give 0.
void rf_load_dll(TFuncOps& fo) {
    const std::string name = trimmedRight(opText(fo, 1));
    if (name.empty()) return SaveInt(0, fo.RecvFld);
    const auto path = data::dataPathResolver().resolve(name);
    if (!path || !allowed(*path)) {
        core::DoWarnErrDirect("The library " + name + " is not in a directory libraries may be loaded from.");
        return SaveInt(0, fo.RecvFld);
    }
    LibrarySlots& s = slots();
    std::size_t free = kSlots;
    for (std::size_t i = 0; i < kSlots; ++i)
        if (!s.handles[i]) {
            free = i;
            break;
        }
    // Tested before dlopen, so no library is opened without a place to keep its handle.
    if (free == kSlots) return SaveInt(0, fo.RecvFld);
    // RTLD_NOW makes a missing symbol fail here, where it gives 0, and not in the middle of a
    // later call.
    void* h = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return SaveInt(0, fo.RecvFld);
    s.handles[free] = h;
    SaveInt(static_cast<std::uint16_t>(free + 1), fo.RecvFld);
}

// The place of one value in the array: its operand and its bytes.
struct Packed {
    std::size_t k = 0;
    // Offset from the start of the array; the first value sits at 2, behind the length.
    std::size_t at = 0;
    core::TGetFldInfo info;
    char typ = 0;
};

// Operand 1 is the slot, 2 the routine's name, 3 the letter of its return type, and 4 to 9 are the
// values, of which any may be left out.
void rf_dllfc(TFuncOps& fo) {
    core::TPrgData& prg = framePrg();
    const std::int32_t slot = opInt(fo, 1);
    LibrarySlots& s = slots();
    if (slot < 1 || slot > static_cast<std::int32_t>(kSlots) || !s.handles[static_cast<std::size_t>(slot - 1)]) {
        core::DoWarnErrDirect("A DLL Handle value was not provided and the function will not be called.");
        return SaveLogical(false, fo.RecvFld);
    }
    const std::string routine = trimmedRight(opText(fo, 2));
    if (routine.empty()) {
        core::DoWarnErrDirect("A DLL function name was not provided and the function will not be called.");
        return SaveLogical(false, fo.RecvFld);
    }
    const ValueMode mode = valueMode(prg);
    std::vector<Packed> values;
    // The first two bytes hold the total length. A text of 10 bytes and then a number of 8 lie at
    // 2 and 12, which makes the length 20 and the highest index 19.
    std::size_t length = 2;
    for (std::size_t k = 4; k <= 9; ++k) {
        if (!opGiven(fo, k)) continue;
        Packed p;
        p.k = k;
        p.info = opFld(fo, k);
        // From here on typ alone decides how the bytes are laid out: a 'C' operand takes its
        // CBFldType, and a 'V' is handled as text.
        p.typ = p.info.typ == 'C' ? p.info.CBFldType : p.info.typ == 'V' ? 'A' : p.info.typ;
        if (p.info.typ == 'C') p.info.isize = p.typ == 'A' || p.typ == 'M' ? p.info.dsize : p.typ == 'N' ? 8 : p.typ == 'L' ? 1 : 4;
        p.at = length;
        length += static_cast<std::size_t>(std::max(p.info.isize, 0));
        values.push_back(p);
    }
    // The length must fit the two bytes in front. Both passes over the values stop at the first
    // one that reaches past it, so a value that was not passed is not copied back either.
    if (length > 0xFFFF) length = 0xFFFF;
    std::vector<std::uint8_t> array(length + kGuardBytes, 0);
    array[0] = static_cast<std::uint8_t>(length);
    array[1] = static_cast<std::uint8_t>(length >> 8);
    for (const Packed& p : values) {
        const std::size_t n = static_cast<std::size_t>(std::max(p.info.isize, 0));
        if (p.at + n > length) break;
        std::uint8_t* at = array.data() + p.at;
        switch (p.typ) {
        case 'A': {
            const std::string t = GetStrValue(p.info, mode);
            std::memcpy(at, t.data(), std::min(n, t.size()));
            break;
        }
        case 'B': case 'I': case 'R': {
            const auto v = static_cast<std::uint32_t>(GetIntValue(p.info, mode));
            // Low byte first, and no more bytes than the operand has: 258 in two bytes becomes 2,
            // 1.
            for (std::size_t i = 0; i < std::min<std::size_t>(n, 4); ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
            break;
        }
        case 'D': if (n >= 4) storeDate(at, GetDateValue(p.info, mode)); break;
        case 'T': if (n >= 4) storeTime(at, GetTimeValue(p.info, mode)); break;
        case 'N': if (n >= 8) { const double d = GetNumValue(p.info, mode); std::memcpy(at, &d, 8); } break;
        case 'L': if (n >= 1) at[0] = GetBoolValue(p.info, mode) ? 1 : 0; break;
        default: break;
        }
    }
    const char kind = opLetter(fo, 3);
    void* h = s.handles[static_cast<std::size_t>(slot - 1)];
    // strchr also finds the closing NUL of its list, so an empty letter has to be excluded by
    // itself.
    void* sym = std::strchr("BCILNR", kind) && kind ? dlsym(h, routine.c_str()) : nullptr;
    if (sym) {
        std::uint8_t* a = array.data();
        const auto high = static_cast<std::int32_t>(length - 1);
        switch (kind) {
        case 'B': SaveByte(reinterpret_cast<std::uint8_t (*)(std::uint8_t*, std::int32_t)>(sym)(a, high), fo.RecvFld); break;
        case 'I': SaveInt(static_cast<std::uint16_t>(reinterpret_cast<std::int16_t (*)(std::uint8_t*, std::int32_t)>(sym)(a, high)), fo.RecvFld); break;
        case 'R': SaveRec(reinterpret_cast<std::int32_t (*)(std::uint8_t*, std::int32_t)>(sym)(a, high), fo.RecvFld); break;
        case 'L': SaveLogical(reinterpret_cast<std::uint8_t (*)(std::uint8_t*, std::int32_t)>(sym)(a, high) != 0, fo.RecvFld); break;
        case 'N': SaveNum(fo.RecvFld, reinterpret_cast<double (*)(std::uint8_t*, std::int32_t)>(sym)(a, high)); break;
        case 'C': {
            const char* text = reinterpret_cast<const char* (*)(std::uint8_t*, std::int32_t)>(sym)(a, high);
            const std::string t = text ? std::string(text) : std::string();
            SaveAlpha(t, t.size(), fo.RecvFld);
            break;
        }
        default: break;
        }
    }
    // The values passed as fields come back from their places in the array.
    for (const Packed& p : values) {
        if (fo.Typ(p.k) != 'F') continue;
        const std::size_t n = static_cast<std::size_t>(std::max(p.info.isize, 0));
        if (p.at + n > length) break;
        // At least 8 bytes, so that even a value of size 0 has a first byte to work on.
        core::AddressBlock cell(std::max<std::size_t>(n, 8));
        if (!cell) continue;
        std::memcpy(cell.data(), array.data() + p.at, n);
        // A text travels NUL-padded: it ends at its first NUL.
        if (p.typ == 'A')
            for (std::size_t i = 0; i < n; ++i)
                if (cell.data()[i] == 0) {
                    std::fill(cell.data() + i, cell.data() + n, static_cast<std::uint8_t>(' '));
                    break;
                }
        core::TGetFldInfo src = fieldInfo(p.typ, cell.addr(), p.typ == 'A' ? static_cast<std::int32_t>(n) : p.info.dsize,
                                          static_cast<std::int32_t>(n), p.info.dec);
        // A routine may use any non-zero byte for true; the field gets 1. The source describes the
        // cell by its address, so this change still reaches SaveFldValue.
        if (p.typ == 'L') cell.data()[0] = cell.data()[0] ? 1 : 0;
        SaveFldValue(prg, 'F', fo.Loc(p.k), src);
    }
}

void rf_remove_dll(TFuncOps& fo) {
    const std::int32_t slot = opInt(fo, 1);
    LibrarySlots& s = slots();
    if (slot < 1 || slot > static_cast<std::int32_t>(kSlots) || !s.handles[static_cast<std::size_t>(slot - 1)])
        return SaveLogical(false, fo.RecvFld);
    const bool ok = dlclose(s.handles[static_cast<std::size_t>(slot - 1)]) == 0;
    // Cleared even when dlclose reports an error, so the slot can be used again and the destructor
    // leaves the handle alone.
    s.handles[static_cast<std::size_t>(slot - 1)] = nullptr;
    SaveLogical(ok, fo.RecvFld);
}

}  // namespace

void setLibraryDirectories(std::vector<fs::path> directories) { configured = std::move(directories); }

const std::vector<fs::path>& libraryDirectories() {
    static std::vector<fs::path> defaults;
    if (configured) return *configured;
    // Filled anew on each call, so the defaults follow the run-time directory if it changes.
    defaults = {core::runTimeDirectory(), core::runTimeDirectory() / "lib"};
    return defaults;
}

void registerLibraryFunctions(core::Dispatch& tables) {
    tables.registerFunction(254, rf_load_dll);
    tables.registerFunction(255, rf_dllfc);
    tables.registerFunction(256, rf_remove_dll);
}

}  // namespace qv::lang
