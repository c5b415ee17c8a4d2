/*
 * Exercises the list of windows kept by TVisualControl, with recorders in place of the host and
 * the screen. Each case starts from an empty list, adds windows in order from handle 1, sets flags
 * or marks on them, and then checks both the list's own state and the calls that reached the
 * screen services. Window 1 mostly serves as the base window, which removals spare and look-ups
 * fall back on. A recorded FreeWindow 3 therefore names the third window added.
 */
#include "library/output/visual_control.h"

#include "tests/support/recording_host.h"
#include "tests/support/recording_screen_services.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

class WindowList : public ::testing::Test {
protected:
    // Adds window n (its handle is n) and returns it.
    TWindow* add(std::uint32_t n, TCellRect at = {}) {
        auto w = std::make_unique<TWindow>();
        w->handle = static_cast<TWindowHandle>(n);
        w->AbsLoc = at;
        // The raw pointer is taken before the move, since the list owns the window from Add on. It
        // stays usable only until that window is freed.
        TWindow* raw = w.get();
        EXPECT_TRUE(vc.Add(std::move(w)));
        return raw;
    }
    void withBase() { vc.SetBaseWind(add(1, {1, 1, 80, 30})); }
    std::vector<std::string> freed() const {
        std::vector<std::string> f;
        for (const auto& c : screens.calls)
            if (c.rfind("FreeWindow", 0) == 0) f.push_back(c);
        return f;
    }
    // The recorders are declared before vc, so they exist before the window list is built and
    // outlive it.
    test::RecordingHost host;
    platform::ScopedHost scopedHost{host};
    test::RecordingScreenServices screens;
    ScopedScreenServices scopedScreens{screens};
    TVisualControl vc;
};

// With nothing set, the last added window answers. SCOFlg or Windef on a window passes the choice
// down, here from 3 to 2 to the base window.
TEST_F(WindowList, ActiveWindowRules) {
    EXPECT_EQ(vc.GetActive(), nullptr);
    withBase();
    TWindow* a = add(2);
    TWindow* b = add(3);
    EXPECT_EQ(vc.GetActive(), b);
    b->SCOFlg = true;
    EXPECT_EQ(vc.GetActive(), a);
    a->Windef = true;
    EXPECT_EQ(vc.GetActive(), vc.BaseWind);
    vc.Winact = b;
    EXPECT_EQ(vc.GetActive(), b) << "WINACT wins over the flags";
    vc.ForceOn = true;
    EXPECT_EQ(vc.GetActive(), vc.BaseWind) << "absolute output goes to the base window";
}

TEST_F(WindowList, MarksAndRedisplayNeverFreeTheBaseOrTheFreeSlot) {
    withBase();
    add(2);
    // Two windows are in the list, so the mark is 3, the first free slot. Redisplay(0, true) goes
    // back to it and frees from the top down: 4, then 3.
    EXPECT_EQ(vc.Saves(true), 3);
    add(3);
    add(4);
    vc.Redisplay(0, true);
    EXPECT_EQ(freed(), (std::vector<std::string>{"FreeWindow 4", "FreeWindow 3"}));
    EXPECT_EQ(vc.NextFree(), 3);
    EXPECT_EQ(vc.SavesCount(), 0);
    screens.calls.clear();
    vc.Redisplay(1, false);
    EXPECT_EQ(freed(), std::vector<std::string>{"FreeWindow 2"}) << "the base window stays";
    EXPECT_EQ(vc.NextFree(), 2);
    EXPECT_EQ(vc.GetWindow(1), vc.BaseWind);
    screens.calls.clear();
    vc.Redisplay(0, false);
    vc.Redisplay(5, false);
    EXPECT_TRUE(freed().empty()) << "0 and a count past the list remove nothing";
}

TEST_F(WindowList, TwentyMarksAtMost) {
    withBase();
    for (int i = 0; i < 20; ++i) vc.Saves(true);
    EXPECT_EQ(vc.SavesCount(), 20);
    EXPECT_EQ(vc.Saves(true), 2) << "the count is still returned";
    EXPECT_EQ(vc.SavesCount(), 20);
    EXPECT_TRUE(vc.SavesFlag);
}

TEST_F(WindowList, TheTwoHundredAndFirstWindowIsRefused) {
    for (std::uint32_t n = 1; n <= 200; ++n) add(n);
    auto extra = std::make_unique<TWindow>();
    extra->handle = static_cast<TWindowHandle>(201);
    EXPECT_FALSE(vc.Add(std::move(extra)));
    EXPECT_EQ(vc.GetWindowCount(), 200);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(freed(), std::vector<std::string>{"FreeWindow 201"});
}

TEST_F(WindowList, RestoreBringsBackTheSavedActiveWindow) {
    withBase();
    TWindow* a = add(2);
    vc.Winact = a;
    vc.Saves(true);
    TWindow* b = add(3);
    (void)b;
    screens.calls.clear();
    vc.Redisplay(0, true);
    EXPECT_EQ(vc.Winact, a);
    EXPECT_NE(std::find(screens.calls.begin(), screens.calls.end(), "BringWindowToFront 2"), screens.calls.end());
    EXPECT_NE(std::find(screens.calls.begin(), screens.calls.end(), "DoSetEnabled 2 true"), screens.calls.end());
}

TEST_F(WindowList, AbsolutePositionsFindTheirWindow) {
    withBase();
    TWindow* w = add(2, {10, 5, 30, 15});
    w->CurrLoc = {3, 2};
    w->TOffset = 1;
    TCellPos pos;
    EXPECT_EQ(vc.GetWindSpecs(pos), w);
    EXPECT_EQ(pos.X, 3);
    EXPECT_EQ(pos.Y, 3) << "the row counts the window's text offset";
    vc.ForceOn = true;
    vc.BaseWind->CurrLoc = {12, 6};
    // The position counts from 1 at the window's corner: column 12 - 10 + 1 = 3, row 6 - 5 + 1 =
    // 2. The text offset of 1 is not added here.
    EXPECT_EQ(vc.GetWindSpecs(pos), w);
    EXPECT_EQ(pos.X, 3);
    EXPECT_EQ(pos.Y, 2);
    EXPECT_EQ(w->CurrLoc.X, 12);
    vc.BaseWind->CurrLoc = {70, 25};
    EXPECT_EQ(vc.GetWindSpecs(pos), vc.BaseWind) << "outside every other window: the base window";
}

TEST_F(WindowList, SetSCOFlgFromAMarkOrACount) {
    withBase();
    add(2);
    vc.Saves(true);
    add(3);
    // Count 0 with true starts from the mark, set at slot 3, and uses the mark up.
    vc.SetSCOFlg(0, true);
    EXPECT_TRUE(vc.GetWindow(3)->SCOFlg);
    EXPECT_EQ(vc.SavesCount(), 0);
    vc.SetSCOFlg(2, false);
    EXPECT_TRUE(vc.GetWindow(2)->SCOFlg);
    vc.SetSCOFlg(4, false);   // the free slot: nothing to mark
}

}  // namespace
}  // namespace qv::core
