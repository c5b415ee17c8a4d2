/*
 * Writes and reads the two texts that a started run time receives: the twelve-field parameter
 * string and the list of passed values. Each builder refuses the characters that its reader splits
 * at or strips, because neither format has an escape. The builder and parser of the parameter
 * string depend on the same field order, so a change to one needs the same change in the other.
 * Passed values are undone in two steps, first the outer quotes and then the quotes of each piece.
 */
#include "core/startup/param_string.h"

#include <fmt/format.h>

namespace qv::core {

namespace {
// Text with n commas gives n + 1 pieces, so empty fields keep their place: "a,,b" gives "a", ""
// and "b", and empty text gives one empty piece. The pieces are views into the caller's text and
// must not outlive it.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto comma = text.find(',');
        pieces.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return pieces;
        text.remove_prefix(comma + 1);
    }
}

std::string upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string_view unquoted(std::string_view field) {
    if (field.empty() || (field.front() != '\'' && field.front() != '"')) return field;
    return field.size() < 2 ? std::string_view() : field.substr(1, field.size() - 2);
}
}  // namespace

platform::Result<ParamString> parseParamString(std::string_view plain) {
    // The length is tested first because a lone double quote is both front and back, and size() -
    // 2 would then wrap around.
    if (plain.size() < 2 || plain.front() != '"' || plain.back() != '"')
        return platform::fail("The parameter string is not enclosed in double quotes.");
    const auto f = splitAtCommas(plain.substr(1, plain.size() - 2));
    if (f.size() != kParamStringFields)
        return platform::fail(fmt::format("The parameter string has {} fields instead of {}.", f.size(),
                                                kParamStringFields));
    ParamString p;
    p.reserved0 = f[0];
    p.reserved1 = f[1];
    const std::string_view flags = f[2];
    p.reserved2 = flags.empty() ? '\0' : flags[0];
    p.ChainNoDelete = flags.size() > 1 && flags[1] == 'Y';
    p.ChainNoSave = flags.size() > 2 && flags[2] == 'Y';
    // Flags "0YNAB" set ChainNoDelete, clear ChainNoSave and give the code "AB". With three
    // characters or fewer the code stays nullopt.
    if (flags.size() > 3) p.CompanyCode = std::string(flags.substr(3, 2));
    p.DfltPath = upper(f[3]);
    p.DfltRunPrg = unquoted(f[4]);
    p.RunFirstPrg = f[5] == "Y";
    p.sServer = f[6];
    p.sUser = f[7];
    p.sPassword = f[8];
    p.reserved9 = f[9];
    // An empty field stays nullopt, which keeps it distinct from "N".
    if (!f[10].empty()) p.FileMgrInUse = f[10] == "Y";
    p.IniPath = f[11];
    return p;
}

platform::Result<std::string> buildParamString(const ParamString& p) {
    if (p.CompanyCode && p.CompanyCode->size() > 2)
        return platform::fail(fmt::format("The company code \"{}\" is longer than two characters.",
                                                *p.CompanyCode));
    std::string flags;
    // The flags are read by position, so an unset first character still has to be written as
    // something.
    if (p.reserved2 != '\0') flags += p.reserved2;
    else flags += '0';
    flags += p.ChainNoDelete ? 'Y' : 'N';
    flags += p.ChainNoSave ? 'Y' : 'N';
    // An empty code adds nothing, so it reads back as nullopt.
    if (p.CompanyCode) flags += *p.CompanyCode;

    const std::string program = "'" + p.DfltRunPrg + "'";
    const std::string fileMgr = !p.FileMgrInUse ? "" : *p.FileMgrInUse ? "Y" : "N";
    const struct {
        std::string_view name;
        std::string_view value;
    } fields[kParamStringFields] = {
        {"reserved 0", p.reserved0}, {"reserved 1", p.reserved1},   {"flags", flags},
        {"data directory", p.DfltPath}, {"program", program},       {"run first", p.RunFirstPrg ? "Y" : "N"},
        {"server", p.sServer},         {"user", p.sUser},           {"password", p.sPassword},
        {"reserved 9", p.reserved9},   {"file manager", fileMgr},   {"settings directory", p.IniPath},
    };
    std::string out = "\"";
    for (int i = 0; i < kParamStringFields; ++i) {
        // The fields carry no escapes, so a comma would move every later field.
        if (fields[i].value.find(',') != std::string_view::npos)
            return platform::fail(
                fmt::format("The {} passed to the new run time may not contain a comma.", fields[i].name));
        if (i) out += ',';
        out += fields[i].value;
    }
    out += '"';
    return out;
}

platform::Result<std::string> buildPassedValues(const std::vector<std::string>& values) {
    std::string out = "'";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].find_first_of(",'\"") != std::string::npos)
            return platform::fail(fmt::format(
                "Passed value {} may not contain a comma or a quote: \"{}\".", i + 1, values[i]));
        if (i) out += ',';
        out += '\'';
        out += values[i];
        out += '\'';
    }
    out += '\'';
    return out;
}

std::string passedValuesParam(std::string_view parameter2) {
    // ''A','B'' becomes 'A','B' here, while '' for no values is only two characters long and gives
    // an empty text.
    if (parameter2.size() <= 2 || parameter2 == "extra_param") return {};
    return std::string(parameter2.substr(1, parameter2.size() - 2));
}

std::vector<std::optional<std::string>> splitPassedValues(std::string_view paramPassStr) {
    std::vector<std::optional<std::string>> values;
    if (paramPassStr.empty()) return values;
    for (std::string_view piece : splitAtCommas(paramPassStr)) {
        // An empty value arrives as '', two characters, and so becomes nullopt and not an empty
        // string.
        if (piece.size() > 2) values.emplace_back(std::string(piece.substr(1, piece.size() - 2)));
        else values.emplace_back(std::nullopt);
    }
    return values;
}

}  // namespace qv::core
