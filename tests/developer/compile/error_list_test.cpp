/*
 * Fixes the text forms of compile errors: three CRLF lines per error for an error file, separate
 * lines for the page, where warnings are marked, and the .ERR name an error file takes from its
 * source.
 */
#include <gtest/gtest.h>

#include "developer/compile/error_list.h"

namespace qv::ui {
namespace {

TEST(ErrorList, FileHoldsThreeCrLfLinesPerErrorWarningsUnmarked) {
    ErrorList list;
    list.add({"Duplicate Label: ", "L1", false, "C:\\APPS\\ORDERS.SRC", 3});
    list.add({"Some warning ", "", true, "COMMON.SRC", 12});
    EXPECT_EQ(list.fileText(),
              "Line# 3 in C:\\APPS\\ORDERS.SRC\r\nDuplicate Label: L1\r\n\r\n"
              "Line# 12 in COMMON.SRC\r\nSome warning \r\n\r\n");
}

TEST(ErrorList, PageMarksWarnings) {
    EXPECT_EQ(errorPageLines({"W", "x", true, "A.SRC", 1}),
              (std::vector<std::string>{"** Warning Error **", "Line# 1 in A.SRC", "Wx", ""}));
    EXPECT_EQ(errorPageLines({"E", "", false, "A.SRC", 2}).front(), "Line# 2 in A.SRC");
}

// Only a dot in the last path part counts: C:\MY.APPS\PROG has one in a directory name, so .ERR is
// added and nothing is replaced.
TEST(ErrorList, FileNameUsesTheRealExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\APPS\\ORDERS.SRC", "C:\\APPS\\ORDERS.ERR"},
        {"COMMON.SRC", "COMMON.ERR"},
        {"C:\\MY.APPS\\PROG", "C:\\MY.APPS\\PROG.ERR"},   // no extension: not four characters cut
        {"X.SC", "X.ERR"},
        {"/tmp/dir/main.src", "/tmp/dir/main.ERR"},
    };
    for (const auto& [src, err] : cases) EXPECT_EQ(errorFileName(src), err) << src;
}

}  // namespace
}  // namespace qv::ui
