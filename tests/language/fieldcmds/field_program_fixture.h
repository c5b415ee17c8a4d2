/*
 * Supplies the base class that the field command tests share, with recorders in place of the real
 * host, screen and message table. The builder b collects fields, constants and commands until
 * load() turns them into an image and creates prg from it. From then on the helpers take the
 * location a declaration returned and work on the live storage of the loaded program. Declarations
 * and commands must therefore come before load(), and contents after it.
 */
#pragma once
// A built program run through the interpreter with the field commands registered: the test
// declares fields and constants, adds commands, then run() loads the program, appends a
// QUIT and runs it to the end.

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "language/expr/calc_expr.h"
#include "language/fieldcmds/field_commands.h"
#include "language/values/program_values.h"
#include "tests/support/recording_host.h"
#include "tests/support/recording_screen_services.h"
#include "tests/support/run_file_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::lang::testing {

// Numbered messages show as "MSG <n> <insert>", so tests can tell which one came.
class NumberedMessages final : public core::MessageTable {
public:
    std::optional<std::string> text(std::uint16_t number) const override {
        // The @ marks where the insert goes: number 44 with the insert BADTYPE shows as MSG 44
        // BADTYPE, and without an insert just the number remains.
        return "MSG " + std::to_string(number) + " @";
    }
};

// Set when the program ran to its final QUIT (a fatal error stops it before).
inline bool quitReached = false;
// Takes the place of the real QUIT command, so it must also set QuitPrg itself to end the run.
inline void quitProbe() {
    quitReached = true;
    core::PrgData->QuitPrg = true;
}

class FieldProgramTest : public ::testing::Test {
protected:
    FieldProgramTest() : hostScope_(host_), screensScope_(screens_), messagesScope_(&messages_) {
        // The members, dispatchScope_ among them, are constructed before this body runs, so the
        // commands are registered with that scope in place.
        registerFieldCommands(core::dispatch());
        core::registerCommand(core::QuitCmdNum, quitProbe);
        installExpressionEvaluator();
        installValueReader();
    }
    ~FieldProgramTest() override {
        // The program was given a span over image_, which is declared later and would be destroyed
        // first. Resetting here ends the program while the image and the recorders still exist;
        // the global pointer is then cleared so it does not dangle.
        prg.reset();
        core::PrgData = nullptr;
    }

    test::Ops ops() const { return test::Ops(); }
    std::int32_t alpha(const std::string& s) { return b.constAlpha(s); }
    std::int32_t num(std::int32_t v) { return b.constLong(v); }
    // Packs the references into one constant: a type byte and the location, low byte first, for
    // each, then a zero byte as the end mark. {'F', 258} becomes F, 2, 1, 0, 0 and the closing 0.
    std::int32_t list(const std::vector<core::TSpecLinePtr>& refs) {
        std::vector<std::uint8_t> bytes;
        for (const auto& r : refs) {
            bytes.push_back(static_cast<std::uint8_t>(r.Typ));
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(r.Loc) >> (8 * i)));
        }
        bytes.push_back(0);
        return b.constTyped('A', 0, static_cast<std::uint16_t>(bytes.size()), bytes);
    }
    // An array element operand: {'Y', constant holding the base and the element number}.
    std::int32_t element(std::int32_t arrayLoc, std::int32_t n) {
        return b.constRefs({core::TSpecLinePtr{'F', arrayLoc}, core::TSpecLinePtr{'C', num(n)}});
    }
    std::int32_t cmd(std::uint16_t number, const test::Ops& o) { return b.command(number, o.data()); }

    void load() {
        // QUIT goes in last, so a command added after this point would not be part of the image.
        b.command(core::QuitCmdNum, test::Ops().zeros(4).data());
        // Kept in a member because the program receives a span, not a vector of its own.
        image_ = b.build();
        prg = std::make_unique<core::TPrgData>(std::span<const std::uint8_t>(image_), "TEST.RUN", false, nullptr);
        ASSERT_TRUE(prg->ProgramFound);
        core::PrgData = prg.get();
        core::setErrorSubject(prg.get());
        prg->DoPM = false;
    }
    void start() {
        // The flag is shared by the whole test binary and would otherwise still hold the result of
        // an earlier run.
        quitReached = false;
        core::PrgData = prg.get();
        core::setErrorSubject(prg.get());
        core::ExeRunPrg();
    }
    void run() {
        load();
        start();
    }

    core::TGetFldInfo info(std::int32_t loc) {
        core::TGetFldInfo i;
        prg->GetFld('F', loc, i);
        return i;
    }
    std::span<std::uint8_t> bytes(std::int32_t loc) {
        const auto i = info(loc);
        // A plain field may report an array count of 0, which still means one element. Three
        // elements of two bytes give 6.
        const auto n = static_cast<std::size_t>(i.isize * std::max(i.arrayNum, 1));
        return core::addressSpace().bytes(i.loc, n);
    }
    std::string text(std::int32_t loc) {
        const auto s = bytes(loc);
        return std::string(s.begin(), s.end());
    }
    // Pads short text with blanks and cuts text longer than the field.
    void setText(std::int32_t loc, const std::string& value) {
        auto s = bytes(loc);
        std::fill(s.begin(), s.end(), ' ');
        std::memcpy(s.data(), value.data(), std::min(value.size(), s.size()));
    }
    template <class T>
    void setElements(std::int32_t loc, const std::vector<T>& values) {
        auto s = bytes(loc);
        // Catches a T or a number of values that does not match the field: five 'R' elements take
        // 20 bytes, the same as five 32-bit integers.
        ASSERT_EQ(s.size(), values.size() * sizeof(T));
        std::memcpy(s.data(), values.data(), s.size());
    }
    template <class T>
    std::vector<T> elements(std::int32_t loc) {
        auto s = bytes(loc);
        std::vector<T> out(s.size() / sizeof(T));
        // Copying avoids reading the storage through a T pointer, for which the address may not be
        // aligned.
        std::memcpy(out.data(), s.data(), out.size() * sizeof(T));
        return out;
    }
    std::int32_t intOf(std::int32_t loc) { return GetIntValue(info(loc), valueMode(*prg)); }
    double numOf(std::int32_t loc) { return GetNumValue(info(loc), valueMode(*prg)); }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const auto& box : host_.boxes) out.push_back(box.text);
        return out;
    }

    // Each recorder is declared before the scope that uses it. Members are destroyed in reverse
    // order, so the scopes end first.
    test::RecordingHost host_;
    platform::ScopedHost hostScope_;
    test::RecordingScreenServices screens_;
    core::ScopedScreenServices screensScope_;
    NumberedMessages messages_;
    core::ScopedMessageTable messagesScope_;
    core::ScopedDispatch dispatchScope_;
    test::RunFileBuilder b{test::Style::Windows};
    std::unique_ptr<core::TPrgData> prg;

private:
    std::vector<std::uint8_t> image_;
};

}  // namespace qv::lang::testing
