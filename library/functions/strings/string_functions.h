#pragma once
// The string functions: case and blanks, substrings and searches, character codes,
// delimited fields and lines, word wrapping, sound codes, wildcards and text ciphers.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerStringFunctions(core::Dispatch& tables);

}  // namespace qv::lang
