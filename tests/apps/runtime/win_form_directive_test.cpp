// #WINFORM reads the form when qvcompile compiles the program: the fields its controls and
// grid columns are bound to must be declared or in the dictionary, and a form that cannot be
// read is a compile error.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

const char* const kOrderForm = R"(object OrderForm: TQELForm
  Caption = 'Orders'
  ClientHeight = 120
  ClientWidth = 300
  object E1: TQELENTER
    Left = 8
    Top = 8
    Width = 100
    Height = 21
    FieldName = 'CUSTNAME'
  end
  object Q1: TQELNumEnter
    Left = 8
    Top = 40
    Width = 60
    Height = 21
    FieldName = 'QTY'
  end
  object G1: TQELDataGrid
    Left = 120
    Top = 8
    Width = 160
    Height = 100
    Columns = <
      item
        FieldName = 'LINES[2]'
      end>
  end
end
)";

TEST(WinFormDirective, TheFormsBoundFieldsAreCheckedWhenTheProgramCompiles) {
    struct Case {
        const char* name;
        std::string source;
        int exitCode;
        const char* message;   // in the compiler's output; nullptr: none
    };
    const std::string lines = "DEFINE LINES TYPE A SIZE 10 ARRAY 3\n";
    const std::vector<Case> cases{
        {"ALLDEFINED", "#WINFORM ORDERS\nDEFINE QTY TYPE N SIZE 6\n" + lines + "START:\nQUIT\nRET\n", 0, nullptr},
        {"UNDECLARED", "#WINFORM ORDERS\n" + lines + "START:\nQUIT\nRET\n", 1,
         "This field was used in the program.  It must be either DEFINEd or in the Data Dictionary: QTY"},
        // Fields declared before the directive have their elements checked there.
        {"SHORTARRAY", "DEFINE QTY TYPE N SIZE 6\nDEFINE LINES TYPE A SIZE 10 ARRAY 1\n#WINFORM \"ORDERS\"\n"
                       "START:\nQUIT\nRET\n",
         1, "greater than the maximum number of elements for the field: LINES[2]"},
        {"NOSUCHFORM", "#WINFORM NOSUCHFORM\nSTART:\nQUIT\nRET\n", 1, "Unable to load form: "},
        {"BROKEN", "#WINFORM BROKEN\nSTART:\nQUIT\nRET\n", 1, "Unable to load form: "},
    };
    Installation inst;
    inst.describe(Installation::exampleFiles());
    std::ofstream(inst.path("ORDERS.DFM"), std::ios::binary) << kOrderForm;
    std::ofstream(inst.path("BROKEN.DFM"), std::ios::binary) << "object OrderForm: TQELForm\n  object";
    for (const Case& c : cases) {
        const auto r = inst.compile(c.name, c.source);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.out << r.err;
        if (c.message) {
            EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.name << "\n" << r.out << r.err;
        }
    }
}

}  // namespace
}  // namespace qv::test
