/*
 * Checks what ending a program does and in which order. RecordingSeams notes outside steps, such
 * as closing files or resuming the caller, as words in calls, so a test can compare the sequence
 * after Destroy. Several tests build TPrgData as locals, whose destructors still run after an
 * explicit Destroy, so the teardown must not repeat its effects. Forms and per-program states are
 * covered as well, including that states die with their program.
 */
#include "program_fixture.h"

namespace qv::core::test_program {
namespace {

using test::RunFileBuilder;
using test::Style;

struct RecordingSeams : ProgramSeams {
    std::vector<std::string> calls;
    void closePrgFiles(TPrgData&) override { calls.push_back("files"); }
    void closeOldStyleScreen(TPrgData&) override { calls.push_back("screen"); }
    void releaseBaseWindow() override { calls.push_back("base window"); }
    void closeMainForm() override { calls.push_back("main form"); }
    void resumeWinCaller(TPrgData&) override { calls.push_back("resume win"); }
    void resumeOldCaller(TPrgData&, bool) override { calls.push_back("resume old"); }
    void activateLastProgramMenuEntry() override { calls.push_back("menu"); }
};

class LifecycleTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        setProgramSeams(&seams);
    }
    void TearDown() override {
        // The program goes first, since ending it may still call the seams. The pointer is cleared
        // afterwards because seams dies with the fixture.
        ProgramTest::TearDown();
        setProgramSeams(nullptr);
        PrgData = nullptr;
    }
    RecordingSeams seams;
};

TEST_F(LifecycleTest, SmallSoundProgramEndsWithoutTerminatingTheApplication) {
    AutoAddFlds = 0;   // fewer than 200 fields in all
    RunFileBuilder b;
    b.field("ONLY", 'A', 2);
    TPrgData& p = load(b);
    // 60 temporaries and one field make 61.
    ASSERT_LT(p.NumFlds(), 200);
    p.Destroy();
    EXPECT_FALSE(host.terminated);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(LifecycleTest, DestroyReleasesEveryBlockAndHandsBackToTheCaller) {
    // Counted before the caller exists, so both programs must return their blocks for the last
    // check to hold.
    const std::size_t blocks = addressSpace().blocksInUse();
    TPrgData caller(RunFileBuilder().build(), "CALLER.RUN", true, nullptr);
    {
        TPrgData child(RunFileBuilder().build(), "CHILD.RUN", true, &caller);
        PrgData = &child;
        setErrorSubject(&child);
        child.Destroy();
        EXPECT_EQ(PrgData, &caller);
        // The subject was the child itself, so it is cleared rather than passed on to the caller.
        EXPECT_EQ(errorSubject(), nullptr);
        EXPECT_EQ(seams.calls, (std::vector<std::string>{"files", "resume win"}));
    }
    caller.Destroy();
    EXPECT_EQ(addressSpace().blocksInUse(), blocks);
}

TEST_F(LifecycleTest, TheLastOldStyleProgramFreesTheBaseWindow) {
    const int before = BaseFormCntr;
    {
        TPrgData a(RunFileBuilder(Style::Old).build(), "A.RUN", false, nullptr);
        TPrgData b(RunFileBuilder(Style::Old).build(), "B.RUN", false, &a);
        EXPECT_EQ(BaseFormCntr, before + 2);
        b.Destroy();
        // Program a is still alive here. Leaving the scope ends it and makes the single release,
        // and b's destructor must not lower the count a second time.
        EXPECT_EQ(std::count(seams.calls.begin(), seams.calls.end(), "base window"), 0);
    }
    EXPECT_EQ(BaseFormCntr, before);
    EXPECT_EQ(std::count(seams.calls.begin(), seams.calls.end(), "base window"), 1);
}

TEST_F(LifecycleTest, MainMenuProgramClosesTheMainFormWhenItEnds) {
    FirstPrgMainMenu = true;
    TPrgData p(RunFileBuilder().build(), "MENU.RUN", true, nullptr);
    // The flag is taken up during construction, so clearing it now leaves p as the main menu.
    FirstPrgMainMenu = false;
    EXPECT_TRUE(p.UseAsMainMenu());
    p.Destroy();
    EXPECT_EQ(seams.calls.back(), "main form");
}

TEST_F(LifecycleTest, FailedLoadNeedsNoTeardown) {
    // Ten zero bytes do not load as a program, and Destroy must then reach no seam at all.
    std::vector<std::uint8_t> junk(10, 0);
    TPrgData p(junk, "JUNK.RUN", true, nullptr);
    EXPECT_FALSE(p.ProgramFound);
    p.Destroy();
    EXPECT_TRUE(seams.calls.empty());
}

TEST_F(LifecycleTest, FormListFindsActivatesAndCloses) {
    struct Form : ProgramForm {
        std::string name;
        int fronts = 0;
        explicit Form(std::string n) : name(std::move(n)) {}
        std::string formName() const override { return name; }
        void bringToFront() override { ++fronts; }
    };
    TPrgData& p = load(RunFileBuilder());
    p.ScrnArray.push_back(std::make_unique<Form>("MAIN"));
    p.ScrnArray.push_back(std::make_unique<Form>("EDIT"));
    EXPECT_EQ(p.FindWinForm("EDIT"), 1);
    // Form names match by exact case, so "edit" does not find EDIT.
    EXPECT_EQ(p.FindWinForm("edit"), -1);
    p.SetFormActive(1);
    EXPECT_EQ(p.WinForm->formName(), "EDIT");
    p.CloseWinForm(p.WinForm);
    // Closing the active form also clears WinForm, which would otherwise point at a form freed
    // with its list entry.
    EXPECT_EQ(p.WinForm, nullptr);
    EXPECT_EQ(p.ScrnArray.size(), 1u);
    p.CloseWinFormAll();
    EXPECT_TRUE(p.ScrnArray.empty());
}

int liveStates = 0;
struct CountedState : ProgramState {
    CountedState() { ++liveStates; }
    ~CountedState() override { --liveStates; }
    int value = 0;
};
struct OtherState : ProgramState {
    std::string text;
};

TEST_F(LifecycleTest, EachProgramKeepsItsOwnStatesUntilItEnds) {
    TPrgData first(RunFileBuilder().build(), "FIRST.RUN", true, nullptr);
    TPrgData second(RunFileBuilder().build(), "SECOND.RUN", true, nullptr);
    CountedState& counted = first.state<CountedState>();
    counted.value = 7;
    // States made later (the table grows) leave the earlier ones where they are.
    first.state<OtherState>().text = "first";
    second.state<OtherState>().text = "second";
    // A state is made on the first request for its type and the same object is returned later, so
    // references such as counted stay valid.
    EXPECT_EQ(&first.state<CountedState>(), &counted);
    EXPECT_EQ(counted.value, 7);
    EXPECT_EQ(first.state<OtherState>().text, "first");
    EXPECT_EQ(second.state<OtherState>().text, "second");
    // This first request creates second's own CountedState, so its value is 0 and not 7, and two
    // are now alive.
    EXPECT_EQ(second.state<CountedState>().value, 0);
    EXPECT_EQ(liveStates, 2);
    second.Destroy();
    EXPECT_EQ(liveStates, 1);
    first.Destroy();
    EXPECT_EQ(liveStates, 0);
    PrgData = nullptr;
}

}  // namespace
}  // namespace qv::core::test_program
