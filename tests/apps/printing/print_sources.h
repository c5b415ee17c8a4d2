#pragma once
// Source text of report formats for print tests.

#include <string>
#include <vector>

namespace qv::test {

struct ReportField {
    std::string name;
    int column = 1;   // character position in the line, from 1
    int line = 1;     // report line, from 1
};

// "\R NAME" ... "\\": the lines, then the fields (name 1-15, column 19-21, line 22-24).
std::string reportFormat(const std::string& name, const std::vector<std::string>& lines,
                         const std::vector<ReportField>& fields);

}  // namespace qv::test
