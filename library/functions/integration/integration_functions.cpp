/*
 * Drives a serial line for the running program, answers grid exports with a message, and registers
 * both together with the report designer's start. The serial function keeps its ports in a static
 * map keyed by the address of the program's data, so a line opened in one call is found again in
 * the next. Operand 1 picks the step: 0 opens, 1 closes, 2 reads, 3 writes and 4 flushes. The
 * result is 0 when the step was done and 99 when it was not.
 */
#include "library/functions/integration/integration_functions.h"
#include "library/functions/integration/report_designer_start.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/startup/run_time_settings.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/host.h"
#include "platform/serial/serial_port.h"
#include "platform/settings/ini_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>

namespace qv::lang {
namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// 325 EXPORTGRID(grid, file)
void rf_exportgrid(TFuncOps& fo) {
    clearNumFld();
    const std::string grid = trimmed(opString(fo, 1));
    if (grid.empty()) {
        platform::host().showMessage({"ExportGrid unit8", "No grid name was provided.", platform::MsgButtons::Ok,
                                      platform::MsgIcon::Warning, true});
        return;
    }
    core::DoWarnErrDirect("The grid " + grid + " cannot be exported: this run time has no data grids yet.");
    SaveLogical(false, fo.RecvFld);
}

// The open serial line of each program.
std::map<const core::TPrgData*, std::unique_ptr<platform::SerialPort>>& ports() {
    static std::map<const core::TPrgData*, std::unique_ptr<platform::SerialPort>> p;
    return p;
}

// Looks for the port's entry in the settings file and falls back to the numbered device: port 1
// reads the key Port1 and without it gives /dev/ttyS0.
std::string deviceFor(std::int32_t number) {
    const auto& s = core::runTimeSettings();
    if (!s.IniPath.empty()) {
        std::error_code ec;
        // With the error code given, a directory that cannot be opened makes an empty loop instead
        // of throwing, and the fallback device is used.
        for (const auto& e : fs::directory_iterator(s.IniPath, ec)) {
            std::string n = e.path().filename().string();
            // File names are case-sensitive on Linux, so the name is folded before the compare and
            // the file is found in any spelling.
            for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (n != "QELPRO7.INI") continue;
            if (auto ini = platform::IniFile::load(e.path())) {
                const std::string dev = ini->readString("Serial Ports", "Port" + std::to_string(number), "");
                if (!dev.empty()) return dev;
            }
        }
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

constexpr std::array<int, 12> kBauds = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

void rf_serial_port(TFuncOps& fo) {
    clearNumFld();
    core::TPrgData& prg = framePrg();
    // The subscript creates an empty slot on a program's first call. mine refers to that slot, so
    // storing a port in it keeps the port for later calls.
    auto& mine = ports()[&prg];
    const bool open = mine && mine->isOpen();
    // The answer stays 99 unless a step reaches its end. An unknown action, a line that is not
    // open, a second open and a failed open, read or write all leave by break with it unchanged.
    std::int32_t result = 99;
    switch (opInt(fo, 1)) {
    case 0: {
        if (open) break;
        platform::SerialSettings s;
        const std::int32_t baud = opInt(fo, 3);
        // The operand is an index into kBauds, so 6 gives 9600. Anything outside 0 to 11 gives 0,
        // which is passed on to the open.
        s.baud = baud >= 0 && baud < static_cast<std::int32_t>(kBauds.size()) ? kBauds[static_cast<std::size_t>(baud)] : 0;
        s.hardwareFlow = opInt(fo, 4) != 0;
        // The clamp keeps the index on the five letters: 2 picks E, and 9 becomes 4 and picks S.
        // Without it a larger value would read the terminator or beyond.
        s.parity = "NOEMS"[std::clamp(opInt(fo, 5), 0, 4)];
        s.softwareFlow = opInt(fo, 6) != 0;
        // Only 2 gives two stop bits; any other value, 1 included, means one.
        s.stopBits = opInt(fo, 7) == 2 ? 2 : 1;
        // 3 gives 8 data bits; larger values are held at 8 and negative ones at 5.
        s.dataBits = 5 + std::clamp(opInt(fo, 8), 0, 3);
        // Opened in a local pointer and moved into the slot only on success, so a failed open
        // leaves the slot as it was.
        auto port = std::make_unique<platform::SerialPort>();
        auto r = port->open(deviceFor(opInt(fo, 2)), s);
        if (!r) {
            core::DoWarnErrDirect("Exception during spActivate command: " + r.error());
            break;
        }
        mine = std::move(port);
        result = 0;
        break;
    }
    case 1:
        if (!open) break;
        // What arrived unread is dropped; what the program wrote is still sent (the line's
        // close waits for it), or a write just before the close would be lost.
        mine->flush(true, false);
        mine->close();  // released, so it can be opened again
        result = 0;
        break;
    case 2: {
        if (!open) break;
        const core::TGetFldInfo f = opFld(fo, 2);
        // The receiving operand's size limits the read. A negative size is raised to 0 first,
        // since the cast to an unsigned type would turn it into a huge count.
        auto r = mine->read(static_cast<std::size_t>(std::max(f.isize, 0)));
        if (!r) {
            core::DoWarnErrDirect("Exception during spRead command: " + r.error());
            break;
        }
        // Binary data whole: NULs included.
        SaveAlpha(*r, r->size(), fo.Loc(2));
        result = 0;
        break;
    }
    case 3: {
        if (!open) break;
        std::string text = opString(fo, 2);
        const std::int32_t n = opInt(fo, 3);
        // The length can only shorten the text: "hello" with 3 sends "hel", while 0, a negative
        // length or 9 sends all five characters.
        if (n > 0 && static_cast<std::size_t>(n) < text.size()) text.resize(static_cast<std::size_t>(n));
        auto r = mine->write(text);
        if (!r) {
            core::DoWarnErrDirect("Exception during spWrite command: " + r.error());
            break;
        }
        result = 0;
        break;
    }
    case 4:
        if (!open) break;
        // Operand 2 stands for the unread input and operand 3 for the output, the same order as in
        // the flush before a close.
        mine->flush(opBool(fo, 2), opBool(fo, 3));
        result = 0;
        break;
    default: break;
    }
    SaveInt(static_cast<std::uint16_t>(result), fo.RecvFld);
}

}  // namespace

void registerIntegrationFunctions(core::Dispatch& tables) {
    tables.registerFunction(173, rf_serial_port);
    tables.registerFunction(325, rf_exportgrid);
    registerReportDesignerStart(tables);
}

}  // namespace qv::lang
