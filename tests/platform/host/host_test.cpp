/*
 * Checks the exchange of the global host for a scoped one, and the recording host that other tests
 * rely on, whose answers are scripted and whose clock is simulated.
 */
#include "platform/host.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(Host, ScopedHostInstallsAndRestores) {
    Host* before = &host();
    {
        test::RecordingHost fake;
        ScopedHost installed(fake);
        EXPECT_EQ(&host(), &fake);
        fake.scriptAnswer(MsgResult::Cancel);
        EXPECT_EQ(host().showMessage({"End application", "Terminate application?", MsgButtons::OkCancel,
                                      MsgIcon::Error, true}),
                  MsgResult::Cancel);
        // The scripted Cancel was used up by the first box, so this one gets the default answer.
        EXPECT_EQ(host().showMessage({"c", "t", MsgButtons::YesNo}), MsgResult::Yes);
        ASSERT_EQ(fake.boxes.size(), 2u);
        EXPECT_EQ(fake.boxes[0].text, "Terminate application?");
    }
    EXPECT_EQ(&host(), before);
}

TEST(Host, RecordingClockMovesOnlyWhenSleptOn) {
    test::RecordingHost fake;
    const auto start = fake.now();
    EXPECT_EQ(fake.now(), start);
    // Advances the fake clock and records the request.
    fake.sleepFor(std::chrono::milliseconds(250));
    EXPECT_EQ(fake.now() - start, std::chrono::milliseconds(250));
    ASSERT_EQ(fake.sleeps.size(), 1u);
}

}  // namespace
}  // namespace qv::platform
