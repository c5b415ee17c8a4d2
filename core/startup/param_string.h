#pragma once
// The parameter string one program hands a run time it starts: a double quote, twelve fields
// joined by commas, a double quote (enciphered with EncryptParamStr before it travels). Shared
// by the run time's chaining and the developer's launcher, and read by the started run time.

#include "platform/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

struct ParamString {
    // Reserved fields travel as opaque text: a writer passes on what it holds, a reader skips them.
    std::string reserved0 = "0";
    std::string reserved1 = "0";
    char reserved2 = '0';        // first character of field 2
    std::string reserved9 = "0";

    bool ChainNoDelete = false;  // field 2, character 2
    bool ChainNoSave = false;    // field 2, character 3
    // Field 2, characters 4 and 5; nullopt when the field has only three characters (the
    // reader then keeps the settings file's code).
    std::optional<std::string> CompanyCode;

    std::string DfltPath;        // field 3; the reader upper-cases it
    std::string DfltRunPrg;      // field 4 without its quotes; empty keeps the settings value
    bool RunFirstPrg = false;    // field 5 is "Y"
    std::string sServer;         // fields 6 to 8
    std::string sUser;
    std::string sPassword;
    // Field 10: 'Y' or 'N'; nullopt for the empty field a utility program gets.
    std::optional<bool> FileMgrInUse;
    std::string IniPath;         // field 11
};

inline constexpr int kParamStringFields = 12;

// Reads the deciphered string, enclosing double quotes included. Refuses a string that is not
// quoted or does not split into exactly twelve fields.
platform::Result<ParamString> parseParamString(std::string_view plain);

// Writes the string, enclosing double quotes included, ready for EncryptParamStr. Refuses a
// value with a comma (it would shift every later field) or a company code over two characters.
platform::Result<std::string> buildParamString(const ParamString& params);

// The passed-values parameter of a started child: a single quote, each value in single quotes
// joined by commas, a single quote (the child sees ''A','B'' for A and B; '' for none). A value
// with a comma or a quote is refused: the receiving side splits at commas and strips quotes.
platform::Result<std::string> buildPassedValues(const std::vector<std::string>& values);

// The child's `ParamPassStr` from its second parameter: empty for "extra_param" or for text of
// two characters or fewer, else the text without its first and last character.
std::string passedValuesParam(std::string_view parameter2);

// Splits `ParamPassStr` as PARAMETERS receives it: each piece longer than two characters
// without its quotes; nullopt for a shorter piece (its receiving field stays unchanged).
std::vector<std::optional<std::string>> splitPassedValues(std::string_view paramPassStr);

}  // namespace qv::core
