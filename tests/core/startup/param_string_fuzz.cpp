// Any text as a deciphered parameter string, and as a child's enciphered first parameter:
// parsing never crashes, and whatever parses is rebuilt into a string that parses the same.
#include "core/startup/command_line.h"
#include "core/startup/param_string.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::core;
    const std::string input(reinterpret_cast<const char*>(data), size);

    if (auto parsed = parseParamString(input)) {
        auto rebuilt = buildParamString(*parsed);
        if (!rebuilt) std::abort();
        auto again = parseParamString(*rebuilt);
        if (!again) std::abort();
        const ParamString& a = *parsed;
        const ParamString& b = *again;
        if (a.sPassword != b.sPassword || a.DfltRunPrg != b.DfltRunPrg || a.IniPath != b.IniPath ||
            a.DfltPath != b.DfltPath || a.CompanyCode.value_or("") != b.CompanyCode.value_or("") ||
            a.ChainNoDelete != b.ChainNoDelete || a.ChainNoSave != b.ChainNoSave ||
            a.FileMgrInUse != b.FileMgrInUse || a.RunFirstPrg != b.RunFirstPrg)
            std::abort();
    }
    const std::vector<std::string> args = {input, input, "extra_param"};
    (void)readChildStart(parseCommandLine(args, std::nullopt));
    (void)splitPassedValues(passedValuesParam(input));
    return 0;
}
