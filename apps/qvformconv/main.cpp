// qvformconv: converts forms between their text and binary component streams, and enciphers
// a form for delivery (.DCY) under a form phrase.
//
//   qvformconv --to-binary IN OUT     text (or binary) in, binary out
//   qvformconv --to-text IN OUT       binary (or text) in, text out
//   qvformconv --encipher PHRASE IN OUT

#include "core/cipher/cipher_phrases.h"
#include "core/cipher/enciphered_file.h"
#include "core/streams/binary_stream.h"
#include "core/streams/text_stream.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Gives the whole file as one string, read in binary mode so that line ends and zero bytes come
// through unchanged. It returns false only when the file cannot be opened; an empty file gives an
// empty string and true.
bool readAll(const char* name, std::string& out) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Replaces an existing file. The open is not tested on its own: a stream that failed to open stays
// failed through write and flush, so the one test at the end covers open, write and flush.
bool writeAll(const char* name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

constexpr const char* kUsage =
    "usage: qvformconv --to-binary IN OUT | --to-text IN OUT | --encipher PHRASE IN OUT\n";

// Returns 2 so that main can end with "return usage()"; main keeps 1 for input that cannot be read
// or parsed and output that cannot be written.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

void help() {
    std::fputs(kUsage, stdout);
    std::fputs("Converts a form or report template between the text and the binary form of its component\n"
               "stream, or enciphers a form for delivery (.DCY) under a form phrase.\n"
               "  --to-binary IN OUT        text (or binary) in, binary out\n"
               "  --to-text IN OUT          binary (or text) in, text out\n"
               "  --encipher PHRASE IN OUT  IN enciphered under PHRASE\n"
               "  --help                    this text\n"
               "  --version                 the version\n",
               stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        help();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("qvformconv %s\n", QV_VERSION);
        return 0;
    }
    // Must stay ahead of the strcmp below: without arguments argv[1] is null.
    if (argc < 4) return usage();
    const bool encipher = std::strcmp(argv[1], "--encipher") == 0;
    if (encipher && argc != 5) return usage();
    if (!encipher && argc != 4) return usage();
    // PHRASE moves both names up by one: IN is argv[3] with --encipher and argv[2] without.
    const char* in = argv[encipher ? 3 : 2];
    const char* out = argv[encipher ? 4 : 3];
    std::string bytes;
    if (!readAll(in, bytes)) {
        std::fprintf(stderr, "qvformconv: cannot read %s\n", in);
        return 1;
    }
    std::string result;
    if (encipher) {
        // The bytes are enciphered as read; this branch does not parse them as a component stream.
        result = qv::core::encipherContent(bytes, qv::core::formKeyPhrase(argv[2]));
    } else {
        auto tree = qv::core::readComponentStream(bytes);
        if (!tree) {
            std::fprintf(stderr, "qvformconv: %s: %s\n", in, tree.error().c_str());
            return 1;
        }
        // An unknown option with two names gets this far, so an unreadable or malformed IN is
        // reported before the usage text.
        if (std::strcmp(argv[1], "--to-binary") == 0)
            result = qv::core::writeBinaryStream(*tree);
        else if (std::strcmp(argv[1], "--to-text") == 0)
            result = qv::core::writeTextStream(*tree);
        else
            return usage();
    }
    // OUT is opened, and so truncated, only once the result is complete: a failed parse leaves an
    // old OUT as it was, and IN and OUT may be the same file.
    if (!writeAll(out, result)) {
        std::fprintf(stderr, "qvformconv: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
