/*
 * Lets tests watch the error routines without a real program or message file. The routines read
 * debug mode, source line and program style from the fake subject and leave their stop requests
 * and label jumps in it, while the table records the numbers they look up. The scene ties these to
 * a recording host, so one object holds both the inputs and the effects.
 */
#pragma once
// A current program and a message table for the error routines, installed for one test.

#include "core/errors/error_report.h"
#include "tests/support/recording_host.h"

#include <map>
#include <vector>

namespace qv::core::test {

// Tests set the first four fields as input; the last three only collect what the routines
// requested. Nothing here clears them, so a test with several cases does that itself.
class FakeSubject final : public ErrorSubject {
public:
    bool debug = false;
    std::string name;
    std::int32_t line = 0;
    bool windowsStyle = false;
    bool quitPrg = false;
    bool exitLoop = false;
    std::vector<std::int32_t> jumps;

    bool debugFlg() const override { return debug; }
    // The name is given out only in debug mode, even when a test has set one.
    std::string prgName() const override { return debug ? name : std::string(); }
    std::int32_t prgLine() const override { return line; }
    bool winPrg() const override { return windowsStyle; }
    void setQuitPrg() override { quitPrg = true; }
    void setExitLoop() override { exitLoop = true; }
    void jumpToLabel(std::int32_t labelNumber) override { jumps.push_back(labelNumber); }
};

class FixtureTable final : public MessageTable {
public:
    std::map<std::uint16_t, std::string> rows;
    mutable std::vector<std::uint16_t> asked;

    std::optional<std::string> text(std::uint16_t number) const override {
        // Recorded before the search, so numbers without a row appear too; an empty list proves
        // that no lookup took place. The list is mutable because text() is const.
        asked.push_back(number);
        auto it = rows.find(number);
        if (it == rows.end()) return std::nullopt;
        return it->second;
    }
};

// Host, program and table installed for the lifetime of the fixture.
struct ErrorScene {
    qv::test::RecordingHost host;
    FakeSubject subject;
    FixtureTable table;
    // The three installers refer to the members above, so they must stay below them: built later
    // and destroyed earlier.
    platform::ScopedHost installHost{host};
    ScopedErrorSubject installSubject{&subject};
    ScopedMessageTable installTable{&table};
};

}  // namespace qv::core::test
