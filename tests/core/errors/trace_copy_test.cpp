/*
 * Runs the warning calls against an ErrorScene whose message row 62 is known, and checks which
 * texts reach an installed trace sink. The sink keeps lines in memory, and its isOn flag decides
 * whether anything may arrive.
 */
#include "core/errors/error_report.h"
#include "error_fixtures.h"

#include <gtest/gtest.h>

namespace qv::core::test {
namespace {

class RecordingSink final : public ErrorTraceSink {
public:
    bool isOn = true;
    std::vector<std::string> lines;
    bool on() const override { return isOn; }
    void writeErrorLine(std::string_view text) override { lines.emplace_back(text); }
};

// Declare it after the sink it installs: destruction runs in reverse, so the previous sink is back
// before the installed one dies.
struct ScopedSink {
    explicit ScopedSink(ErrorTraceSink* sink) : previous(errorTraceSink()) { setErrorTraceSink(sink); }
    ~ScopedSink() { setErrorTraceSink(previous); }
    ErrorTraceSink* previous;
};

TEST(ErrorTrace, ShownTextsAreCopiedWhileTheTraceIsOn) {
    ErrorScene scene;
    scene.table.rows[62] = "Not open @x   ";
    RecordingSink sink;
    ScopedSink installed(&sink);

    DoWarnErr(62);
    DoWarnErrMsg(0, 62, "CUST", 0);
    DoWarnErrMsg(-1, 62, "CUST", 0);  // silent: not traced either
    DoRunErrDirect("Direct  ");
    DoWarnErr(9999);
    // Row 62 loses its "@x" and the blanks, while direct text keeps its two trailing blanks.
    const std::vector<std::string> expected = {
        "Not open", "Not open CUST", "Direct  ",
        "An error message record was not found in the ERRMSG.DBF file. 9999"};
    EXPECT_EQ(sink.lines, expected);

    sink.isOn = false;
    sink.lines.clear();
    DoWarnErr(62);
    EXPECT_TRUE(sink.lines.empty());
}

}  // namespace
}  // namespace qv::core::test
