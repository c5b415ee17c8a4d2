// Any bytes parse; unchanged text rewrites to itself; a write reads back; erasing leaves no trace.
#include "platform/codepage/codepage.h"
#include "platform/settings/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fuzz data has no terminating zero and may contain zero bytes, so the length must travel with
    // it.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace qv::platform;
    IniFile ini = IniFile::parse(text);
    if (ini.text() != text) std::abort();
    for (const auto& section : ini.sections())
        for (const auto& key : ini.keys(section)) (void)ini.readInteger(section, key, 0);
    // A refused write is acceptable; a write reported as done must read back, even if the input
    // already has a [Fuzz] section.
    if (ini.writeString("Fuzz", "Key", "Value") && ini.value("Fuzz", "Key") != "Value") std::abort();
    ini.eraseSection("Fuzz");
    if (ini.sectionExists("Fuzz")) std::abort();
    // All 256 byte values must survive the round trip, including those that code page 1252 leaves
    // undefined.
    if (utf8ToCp1252(cp1252ToUtf8(text)) != text) std::abort();
    (void)utf8ToCp1252(text);
    (void)utf8ToCp437(text);
    return 0;
}
