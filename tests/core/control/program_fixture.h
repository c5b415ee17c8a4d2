/*
 * Turns the commands a test adds into a loaded program, makes it the current one and starts it at
 * a chosen position. The order is fixed: add fields and commands to b, load, set field values,
 * run, then read probed(), storage or the recorded boxes. The field helpers resolve locations
 * through the loaded program, so they work only after load. The probe list and PrgData are shared
 * beyond the fixture, so the constructor clears the list and the destructor clears the pointer.
 */
#pragma once
// A program built with the run-file builder and run through ExeRunPrg with the control and
// trap commands registered. Command 240 is a probe that records the integer value of its
// operand; QUIT ends the run.

#include "core/control/control_commands.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/runfile/run_file_layout.h"
#include "language/values/program_values.h"
#include "language/vocabulary/specline.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv::core::testing {

inline constexpr std::uint16_t ProbeCmd = 240;
inline constexpr std::uint16_t QuitCmd = 87;

// The handler is a plain function with no access to the fixture, so the values sit in a static
// list. It outlives a test, and a test that runs several programs must clear it between them.
inline std::vector<std::int32_t>& probed() {
    static std::vector<std::int32_t> values;
    return values;
}

inline void probeHandler() {
    if (PrgData) probed().push_back(PrgData->GetSLInt(0));
}

class ProgramFixture : public ::testing::Test {
protected:
    explicit ProgramFixture(test::Style style = test::Style::Windows) : hostScope_(host_), b(style) {
        // The members, dispatchScope_ among them, are constructed before this body runs, so the
        // registrations happen with the scope already open.
        lang::installValueReader();
        registerControlCommands(dispatch());
        registerCommand(ProbeCmd, probeHandler);
        // The handler is empty; ending the run at QUIT is left to the interpreter loop.
        registerCommand(QuitCmd, [] {});
        probed().clear();
    }
    ~ProgramFixture() override {
        // image_ is declared after prg and would be destroyed before it, so the program is
        // released here while its image still exists.
        prg.reset();
        PrgData = nullptr;
    }

    bool oldStyle() const { return b.style() == test::Style::Old; }
    // A code position as a spec line holds it.
    std::int32_t at(std::int32_t position) const {
        // Old-style files hold a position as a byte offset: position 5 becomes 5 times the old
        // entry size, while the Windows style keeps 5.
        return oldStyle() ? position * static_cast<std::int32_t>(runfile::PrgPtrOldSize) : position;
    }
    std::int32_t cmd(std::uint16_t number, const test::Ops& ops) { return b.command(number, ops); }
    std::int32_t probe(char kind, std::int32_t loc) { return cmd(ProbeCmd, test::Ops().ref(kind, loc)); }
    std::int32_t probeValue(std::int32_t v) { return probe('N', v); }
    std::int32_t quit() { return cmd(QuitCmd, test::Ops()); }

    void load(bool winPrg = true) {
        // The program is built over a span of this member, so the bytes must outlive it. Before a
        // second load the old program has to be reset, because its image is overwritten here.
        image_ = b.build();
        prg = std::make_unique<TPrgData>(std::span<const std::uint8_t>(image_), "TEST.RUN", winPrg, nullptr);
        ASSERT_TRUE(prg->ProgramFound);
        PrgData = prg.get();
    }
    // Clears the stop flags that an earlier run may have left set. Other program state stays, so a
    // test can prepare it after load or run again from another position.
    void run(std::int32_t from = 0) {
        prg->FPrgPtr = from;
        prg->QuitPrg = false;
        prg->ExitLoop = false;
        ExeRunPrg();
    }
    void loadAndRun(bool winPrg = true) {
        load(winPrg);
        run();
    }

    TGetFldInfo field(std::int32_t loc) {
        TGetFldInfo info;
        prg->GetFld('F', loc, info);
        return info;
    }
    std::span<std::uint8_t> storage(std::int32_t loc) {
        const TGetFldInfo f = field(loc);
        // An arrayNum of 0 marks a plain field and counts as one element. An array covers all its
        // elements: 4 of size 2 give 8 bytes.
        const std::size_t n = static_cast<std::size_t>(f.isize) * static_cast<std::size_t>(f.arrayNum > 0 ? f.arrayNum : 1);
        return addressSpace().bytes(f.loc, n);
    }
    void setInt(std::int32_t loc, std::int32_t v) { storeI32(storage(loc).data(), v); }
    std::int32_t getInt(std::int32_t loc) { return loadI32(storage(loc).data()); }
    // Pads with blanks and cuts what does not fit, so "AB" in a field of 4 is stored as "AB" and
    // two blanks. getText returns the padding as well.
    void setText(std::int32_t loc, const std::string& s) {
        auto st = storage(loc);
        std::fill(st.begin(), st.end(), ' ');
        std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(s.size(), st.size())), st.begin());
    }
    std::string getText(std::int32_t loc) {
        auto st = storage(loc);
        return {st.begin(), st.end()};
    }

    test::RecordingHost host_;
    // Needs host_ to exist already, so it is declared after it and goes away before it.
    platform::ScopedHost hostScope_;
    ScopedDispatch dispatchScope_;
    test::RunFileBuilder b;
    std::unique_ptr<TPrgData> prg;

private:
    std::vector<std::uint8_t> image_;
};

}  // namespace qv::core::testing
