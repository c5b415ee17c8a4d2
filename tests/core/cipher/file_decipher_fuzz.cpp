// Any bytes handed to the decipher routines and the string cipher: they must reject or read,
// never crash, and a rejection must leave the output as it was.
#include "core/cipher/decrypt_routines.h"
#include "core/cipher/param_cipher.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    using namespace qv::core;

    std::string out = "prefix";
    if (DecryptRWN(input, out)) {
        if (out.size() != 6 + size - 8) std::abort();
    } else if (out != "prefix") {
        std::abort();
    }
    std::string source;
    if (!DecryptSource(input, source) && !source.empty()) std::abort();
    std::string stream(input);
    if (!DecryptFormStream(stream, "fuzz") && !stream.empty()) std::abort();

    (void)DecryptParamStr(input);
    return 0;
}
