#pragma once
// Key sequences in the notation programs have always used for sending keys: plain characters
// are typed; "+" shift, "^" control and "%" alt apply to the next character or to a group in
// parentheses; "~" is Enter; "{NAME}" names a key ("{ENTER}", "{TAB}", "{F5}", "{PGDN}", ...),
// "{NAME n}" repeats it, and "{+}", "{^}", "{%}", "{~}", "{(}", "{)}", "{{}", "{}}" type the
// character itself.

#include "platform/result.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv::platform {

struct KeyStroke {
    bool shift = false, control = false, alt = false;
    std::uint32_t keysym = 0;   // an X keysym: Latin-1 characters are their own code
    bool operator==(const KeyStroke&) const = default;
};

// The strokes of a sequence; a failure names what could not be read.
Result<std::vector<KeyStroke>> parseKeySequence(std::string_view sequence);

}  // namespace qv::platform
