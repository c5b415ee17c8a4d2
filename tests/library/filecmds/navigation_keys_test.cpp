// The built-in actions of the navigation keys F5 to F9 (their traps at the default): a find
// on the program's primary file, or the message of the key when there is nothing to find.
#include "core/program/run_time_globals.h"
#include "core/traps/trap_operations.h"
#include "core/traps/trap_seams.h"
#include "library/filecmds/range_walk.h"
#include "file_program_fixture.h"

namespace qv::test {
namespace {

TEST_F(FileProgram, NavigationKeysFindOnTheProgramsFile) {
    core::setFileTrapAction(data::NavigationKeyAction);
    run({"DEFINE H TYPE R", "START: OPENV \"CUSTOMER\" FNUM H", "CUSTNO = \"C001\"", "CUSTNAME = \"ALICE\"",
         "SAVE @H NOCNF", "CUSTNO = \"C002\"", "CUSTNAME = \"BOB\"", "SAVE @H NOCNF", "CUSTNO = \"C003\"",
         "CUSTNAME = \"CHARLIE\"", "SAVE @H NOCNF", "SRCH @H KEY CUST", "QUIT"});
    core::PrgData = prg_.get();
    struct Step {
        int trap;
        const char* typed;  // put into CUSTNO first (F9 finds from the record buffer)
        const char* name;   // the record then current
        const char* message;
    };
    const Step steps[] = {
        {6, nullptr, "CHARLIE", nullptr},
        {8, nullptr, "", "You have reached the end of the file."},
        {5, nullptr, "ALICE", nullptr},
        {7, nullptr, "", "You are at the beginning of the file."},
        {9, "C0015", "BOB", nullptr},  // a partial key: the first record at or after it
        {9, "C009", "", "Record not found"},
    };
    for (const Step& s : steps) {
        host_.boxes.clear();
        if (s.typed) {
            core::TGetFldInfo no;
            prg_->GetFld('F', prg_->FindFldByName("CUSTNO"), no);
            std::string v = s.typed;
            v.resize(static_cast<std::size_t>(no.dsize), ' ');
            std::copy(v.begin(), v.end(), core::addressSpace().at(no.loc));
        }
        core::DoTrap(*prg_, s.trap, false);
        if (s.message) {
            ASSERT_EQ(host_.boxes.size(), 1u) << s.trap;
            EXPECT_EQ(host_.boxes[0].text, s.message);
        } else {
            EXPECT_TRUE(host_.boxes.empty()) << s.trap;
            EXPECT_EQ(text("CUSTNAME"), s.name) << s.trap;
        }
    }
    core::setFileTrapAction(nullptr);
}

}  // namespace
}  // namespace qv::test
