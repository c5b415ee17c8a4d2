#pragma once
// The bytes of a program source as the compiler reads them: CP1252. A source that is valid
// UTF-8 and holds characters beyond ASCII was written by a UTF-8 editor and is converted;
// anything else is CP1252 already.

#include <string>
#include <string_view>

namespace qv::platform {

struct SourceText {
    std::string cp1252;
    // A UTF-8 character CP1252 lacks: its 1-based line (0: none) and the character itself.
    int badLine = 0;
    std::string badCharacter;
};

SourceText sourceTextToCp1252(std::string_view bytes);

}  // namespace qv::platform
