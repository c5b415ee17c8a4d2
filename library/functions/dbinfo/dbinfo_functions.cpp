/*
 * Answers a program's questions about its data files and the engines behind them. A handler gets
 * its operands and receiving field in TFuncOps, gathers the answer and stores it in fo.RecvFld.
 * The file questions go through the shared data::Btrv object. rf_lock_owner and
 * rf_pervasive_server ask the record manager itself through statExtended, which checks the handle
 * first and reports problems in message boxes. registerDbInfoFunctions ties the handlers to their
 * function numbers.
 */
#include "library/functions/dbinfo/dbinfo_functions.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "data/dbfile/btrv.h"
#include "data/dbfile/file_back_ends.h"
#include "data/keyed/record_manager.h"
#include "data/xbase/server_tables.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/host.h"

#include <fmt/format.h>

#include <array>
#include <cstring>

namespace qv::lang {
namespace {

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

void saveText(const std::string& text, std::int32_t recv) { SaveAlpha(text, text.size(), recv); }

// A non-null result also proves that data::Btrv exists, which is why callers use it afterwards
// without another test.
data::TFileControl* openFile(std::int32_t handle) { return data::Btrv ? data::Btrv->control(handle) : nullptr; }

void box(std::string_view text, std::string_view caption) {
    platform::host().showMessage({std::string(caption), std::string(text), platform::MsgButtons::Ok,
                                  platform::MsgIcon::Warning, true});
}

// 237
void rf_usecodebase(TFuncOps& fo) {
    clearNumFld();
    SaveLogical(data::Btrv && data::Btrv->settings().UseCodeBase, fo.RecvFld);
}

// 231 and 299: the handle of the file opened last.
void rf_last_file_hndl(TFuncOps& fo) {
    clearNumFld();
    SaveInt(static_cast<std::uint16_t>(data::GloLastFileHndl), fo.RecvFld);
}

// 241
void rf_get_buff_name(TFuncOps& fo) {
    clearNumFld();
    std::string name;
    // The file test must come first because it guards data::Btrv. GetFilelocStr takes no handle,
    // so it depends on the GetFileLocValsHandle lookup made just before it.
    if (openFile(opInt(fo, 1)) && data::Btrv->GetFileLocValsHandle(opInt(fo, 1)) == 0)
        name = rtrim(data::Btrv->dictionary().GetFilelocStr(1));
    saveText(name, fo.RecvFld);
}

// 242
void rf_rec_percentage(TFuncOps& fo) {
    clearNumFld();
    const std::int32_t h = opInt(fo, 1);
    const std::int32_t pct = openFile(h) ? data::Btrv->GetPercentage(h) : 0;
    // A negative percentage is stored as 0; cast straight to 16 bits, -1 would become 65535.
    SaveInt(static_cast<std::uint16_t>(pct < 0 ? 0 : pct), fo.RecvFld);
}

// 229
void rf_open_file_name(TFuncOps& fo) {
    clearNumFld();
    const std::int32_t h = opInt(fo, 1);
    if (h == 0) {
        saveText("Incorrect handle number ", fo.RecvFld);
        return;
    }
    data::TFileControl* f = openFile(h);
    std::string name = f ? f->FFileName.substr(0, 70) : std::string{};
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of("/\\");
    // A dot counts only after the last slash; in /v1.c/cust it belongs to a directory, so there is
    // no extension.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (f && hasExt && dot + 1 < name.size() && (name[dot + 1] == 'C' || name[dot + 1] == 'c')) {
        // An xBase company-code extension: the table's own name in its FILELOC location.
        std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
        base = base.substr(0, base.find('.')) + ".dbf";
        std::string location;
        if (data::Btrv->GetFileLocValsHandle(h) == 0) location = rtrim(data::Btrv->dictionary().GetFilelocStr(6));
        name = location + base;
    }
    saveText(name, fo.RecvFld);
}

// 302: version + revision / 100.
void rf_btrieve_version(TFuncOps& fo) {
    std::array<std::uint8_t, 15> reply{};
    data::keyed::PositionBlock pos{};
    std::uint32_t length = reply.size();
    std::array<std::uint8_t, 1> key{};
    const std::int16_t status = data::keyed::recordManagerCall(data::keyed::op::Version, pos, reply.data(), length, key.data(),
                                                         0, 255, data::TBtrv::clientFor(nullptr));
    double version = 0;
    if (status == 0) {
        // Both numbers arrive low byte first: 9, 0, 50, 0 gives version 9 and revision 50, so
        // 9.50. A failed call leaves 0.
        const unsigned v = reply[0] | reply[1] << 8;
        const unsigned r = reply[2] | reply[3] << 8;
        version = v + r / 100.0;
    }
    clearNumFld();
    NumFld().dsize = 6;
    NumFld().dec = 2;
    SaveNum(fo.RecvFld, version);
}

// The extended status of a file (LOCK_OWNER subfunction 6, PERVASIVE_SERVER 5).
struct StatText {
    std::string_view zero, notKeyed, noFile, caption, captionLast;
};

// Returns the raw reply, or nullopt on failure. The checks run from handle 0 to a type C file to a
// missing position block, so a handle without an open file ends in the noFile message.
std::optional<std::array<std::uint8_t, 104>> statExtended(std::int32_t h, std::uint32_t sub, std::size_t size,
                                                          const StatText& t) {
    if (h == 0) {
        box(t.zero, t.caption);
        return std::nullopt;
    }
    data::TFileControl* f = openFile(h);
    if (f && f->FType == 'C') {
        box(t.notKeyed, t.caption);
        return std::nullopt;
    }
    data::keyed::PositionBlock* pos = f ? data::Btrv->GetPosBlock(h) : nullptr;
    if (!pos) {
        box(t.noFile, t.captionLast);
        return std::nullopt;
    }
    std::array<std::uint8_t, 104> buf{};
    std::memcpy(buf.data(), "ExSt", 4);
    buf[4] = static_cast<std::uint8_t>(sub);
    // size is the length announced to the record manager and must not exceed the 104 bytes of buf;
    // the callers pass 104 and 88.
    std::uint32_t length = static_cast<std::uint32_t>(size);
    std::array<std::uint8_t, 2> key{};
    const std::int16_t status = data::keyed::recordManagerCall(data::keyed::op::StatExtended, *pos, buf.data(), length, key.data(),
                                                         255, 0, data::TBtrv::clientFor(&framePrg()));
    if (status == 0) return buf;
    // Status 1 is the one failure that ends without a message box.
    if (status == 1) return std::nullopt;
    std::string_view what;
    switch (status) {
    case 3: what = "file not open."; break;
    case 6: what = "key number invalid."; break;
    case 8: what = "invalid position."; break;
    case 22: what = "data buffer param too short."; break;
    case 62: what = "description is incorrect."; break;
    default: break;
    }
    if (what.empty())
        box(fmt::format("STAT EXTENDED error.  STAT op 65 subfunc {} error code is: {}", sub, status), "unit8");
    else
        box(fmt::format("STAT op 65 subfunc {} error: {}", sub, what), "unit8");
    return std::nullopt;
}

// Keeps characters from blank to z and skips the rest, without stopping at a NUL; braces and
// accented letters are dropped as well.
std::string printable(const std::uint8_t* p, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] >= ' ' && p[i] <= 'z') s += static_cast<char>(p[i]);
    return s;
}

// 301
void rf_lock_owner(TFuncOps& fo) {
    clearNumFld();
    static constexpr StatText t{
        "File handle passed to the lock_owner function was 0. Please correct in the calling program.",
        "The lock_owner function may only be used with Btrieve/Pervasive data files.",
        "The Btrieve/Pervasive file handle has returned a zero. The client name cannot be returned.", "unit8", "unit8"};
    std::string result;
    const std::int32_t h = opInt(fo, 1);
    // A table on the database server: its lock's holder is a session of the server, as a keyed file's is.
    if (data::TFileControl* f = h ? openFile(h) : nullptr; f && f->FType == 'C') {
        const data::XbaseBackEnd* x = f->xbaseFile();
        if (x && x->table() && data::xbase::d4onServer(x->table())) {
            std::string name, address;
            if (data::xbase::d4lockHolderServer(x->table(), name, address))
                result = name.empty() || opBool(fo, 2) ? address : name;
            saveText(result, fo.RecvFld);
            return;
        }
    }
    if (auto reply = statExtended(h, 6, 104, t)) {
        // The name fills bytes 40 to 103, the end of the reply, and bytes 6 to 9 hold the four
        // parts of the address.
        const std::string name = printable(reply->data() + 40, 64);
        const std::string address = fmt::format("{}.{}.{}.{}", (*reply)[6], (*reply)[7], (*reply)[8], (*reply)[9]);
        // Operand 2 asks for the address even when a name is known; an empty name falls back to
        // the address too.
        result = name.empty() || opBool(fo, 2) ? address : name;
    }
    saveText(result, fo.RecvFld);
}

// 303
void rf_pervasive_server(TFuncOps& fo) {
    clearNumFld();
    static constexpr StatText t{
        "File handle passed to the pervasive_server function was 0. Please correct in the calling program.",
        "The pervasive_server function may only be used with Btrieve/Pervasive data files.",
        "The Btrieve/Pervasive file handle has returned a zero. The client name cannot be returned.", "unit", "unit"};
    std::string result;
    // The name is taken from bytes 8 to 71, inside the 88 requested; on failure the program gets
    // empty text.
    if (auto reply = statExtended(opInt(fo, 1), 5, 88, t)) result = printable(reply->data() + 8, 64);
    saveText(result, fo.RecvFld);
}

}  // namespace

void registerDbInfoFunctions(core::Dispatch& tables) {
    tables.registerFunction(229, rf_open_file_name);
    tables.registerFunction(231, rf_last_file_hndl);
    tables.registerFunction(237, rf_usecodebase);
    tables.registerFunction(241, rf_get_buff_name);
    tables.registerFunction(242, rf_rec_percentage);
    tables.registerFunction(299, rf_last_file_hndl);
    tables.registerFunction(301, rf_lock_owner);
    tables.registerFunction(302, rf_btrieve_version);
    tables.registerFunction(303, rf_pervasive_server);
}

}  // namespace qv::lang
