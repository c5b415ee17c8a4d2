/*
 * Builds report format source in fixed columns, so padding to exact widths is what puts each value
 * where it is read.
 */
#include "tests/apps/printing/print_sources.h"

#include <cstdio>

namespace qv::test {

std::string reportFormat(const std::string& name, const std::vector<std::string>& lines,
                         const std::vector<ReportField>& fields) {
    std::string s = "\\R " + name + "\n-\n";
    for (const auto& l : lines) s += l + "\n";
    if (!fields.empty()) {
        s += "\\FIELDS\n";
        for (const auto& f : fields) {
            std::string l = f.name;
            l.resize(18, ' ');
            char nums[16];
            std::snprintf(nums, sizeof nums, "%3d%3d", f.column, f.line);
            l += nums;
            l.resize(36, ' ');
            s += l + "    0\n";
        }
    }
    return s + "\\\\\n";
}

}  // namespace qv::test
