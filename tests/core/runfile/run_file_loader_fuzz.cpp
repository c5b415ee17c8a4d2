// Loads arbitrary bytes as a run file, then walks what loaded: every command's spec line,
// every operand reference in it, every label. Nothing may crash or read out of bounds; bad
// input ends in a load error or a RunError.
#include "core/errors/run_error.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/values/program_values.h"
#include "platform/host.h"

#include <cstddef>
#include <cstdint>

namespace {

// Answers the engine at once with fixed values and keeps no record. The clock stands still, and no
// window or process is started, so a run depends on the input bytes and not on the machine.
class SilentHost final : public qv::platform::Host {
public:
    // Load errors raise message boxes; answering Ok immediately keeps the fuzzer from waiting on
    // one.
    qv::platform::MsgResult showMessage(const qv::platform::MessageBoxRequest&) override {
        return qv::platform::MsgResult::Ok;
    }
    void beep(qv::platform::MsgIcon) override {}
    void postMessage(const qv::platform::WindowMessage&) override {}
    std::int64_t sendMessage(const qv::platform::WindowMessage&) override { return 0; }
    void pumpEvents() override {}
    std::chrono::system_clock::time_point now() override { return {}; }
    std::chrono::steady_clock::time_point monotonicNow() override { return {}; }
    void sleepFor(std::chrono::milliseconds) override {}
    std::optional<int> startProcess(const qv::platform::ProcessRequest&) override { return std::nullopt; }
    std::optional<std::string> fileDialog(const qv::platform::FileDialogRequest&) override { return std::nullopt; }
    std::string printerName() override { return " "; }
    void terminateApplication() override {}
};

void walk(qv::core::TPrgData& prg) {
    using qv::core::RunError;
    using qv::core::TGetFldInfo;
    // Capped at 200 records so a large input cannot make one run slow.
    const std::int32_t records = prg.RunCodeSize() < 200 ? prg.RunCodeSize() : 200;
    for (std::int32_t pos = 0; pos < records; ++pos) {
        prg.FPrgPtr = pos;
        try {
            prg.GetCmd();
        } catch (const RunError&) {
            // A command that failed to load has no spec line of its own to walk, so go on to the
            // next record.
            continue;
        }
        const std::int32_t size = prg.FSLSizeHldr;
        // A reference takes 5 bytes, a type and a 4-byte location. Each offset is tried, not just
        // real operand starts, so a 12-byte line is read at 0 to 7 and most reads mix bytes of
        // neighbouring operands.
        for (std::int32_t off = 0; off + 5 <= size && off < 60; ++off) {
            TGetFldInfo info;
            try {
                prg.GetSLFld(off, info);
            } catch (const RunError&) {
            }
        }
    }
    const std::int32_t labels = prg.NumLbls() < 200 ? prg.NumLbls() : 200;
    // Runs from 0 to one past the count, so with fewer than 200 labels a number beyond the table
    // is looked up too.
    for (std::int32_t n = 0; n <= labels + 1; ++n) {
        (void)prg.FixupLabel(n);
        (void)prg.GetLabelByName(prg.GetLabelName(n));
    }
    (void)prg.GetPrgName();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentHost host;
    // A static initialiser runs once per process, so the host and value reader are set up before
    // the first input and kept for later ones.
    static bool once = [] {
        qv::platform::setHost(&host);
        qv::core::AutoAddFlds = 8;
        qv::lang::installValueReader();
        return true;
    }();
    (void)once;
    if (!data) return 0;
    // The same bytes are tried as a Windows file and as an old one, since the caller chooses the
    // style.
    for (bool old : {false, true}) {
        qv::core::TPrgData prg(std::span<const std::uint8_t>(data, size), "FUZZ.RUN", !old, nullptr);
        if (prg.ProgramFound) walk(prg);
        prg.Destroy();
    }
    return 0;
}
