// User constants: NAME=text lines (the file "compilerconstants.txt" beside the executable).
// A token that begins with a letter and whose name - the part before any "(" - is a
// constant's name is replaced by the constant's text.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qv::lang {

class UserConstants {
public:
    // Reads NAME=text lines; blank lines and lines without "=" are ignored. Names compare
    // upper case, as the tokens they replace are upper case.
    static UserConstants parse(std::string_view text);

    void add(std::string_view name, std::string_view text);
    bool empty() const { return byName_.empty(); }
    // ChkUserConstants: replaces `token` in place when it names a constant.
    void ChkUserConstants(std::string& token) const;

private:
    std::map<std::string, std::string, std::less<>> byName_;
};

}  // namespace qv::lang
