// The parameter string between a parent and the run time it starts, and the passed values.
#include "core/startup/param_string.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

// Fills each field with a value of its own, and gives the two chain flags opposite values, so that
// a builder or parser that swaps two fields is noticed. Tests take a fresh copy and may change it
// freely.
ParamString sample() {
    ParamString p;
    p.reserved0 = "17";
    p.reserved1 = "4";
    p.reserved2 = 'X';
    p.ChainNoDelete = true;
    p.ChainNoSave = false;
    p.CompanyCode = "01";
    p.DfltPath = "C:\\DATA\\";
    p.DfltRunPrg = "MENU.RWN";
    p.RunFirstPrg = true;
    p.sServer = "dbhost";
    p.sUser = "clerk";
    // Both kinds of quote sit inside the password because neither ends a value. The comma is what
    // separates fields, and the outer quotes count only at the two ends of the string.
    p.sPassword = "pa\"ss'wd";
    p.reserved9 = "Z";
    p.FileMgrInUse = true;
    p.IniPath = "C:\\QV\\";
    return p;
}

// Uses EXPECT rather than ASSERT, so one run reports all the fields that differ and not just the
// first.
void expectSame(const ParamString& a, const ParamString& b) {
    EXPECT_EQ(a.reserved0, b.reserved0);
    EXPECT_EQ(a.reserved1, b.reserved1);
    EXPECT_EQ(a.reserved2, b.reserved2);
    EXPECT_EQ(a.reserved9, b.reserved9);
    EXPECT_EQ(a.ChainNoDelete, b.ChainNoDelete);
    EXPECT_EQ(a.ChainNoSave, b.ChainNoSave);
    EXPECT_EQ(a.CompanyCode, b.CompanyCode);
    EXPECT_EQ(a.DfltPath, b.DfltPath);
    EXPECT_EQ(a.DfltRunPrg, b.DfltRunPrg);
    EXPECT_EQ(a.RunFirstPrg, b.RunFirstPrg);
    EXPECT_EQ(a.sServer, b.sServer);
    EXPECT_EQ(a.sUser, b.sUser);
    EXPECT_EQ(a.sPassword, b.sPassword);
    EXPECT_EQ(a.FileMgrInUse, b.FileMgrInUse);
    EXPECT_EQ(a.IniPath, b.IniPath);
}

TEST(ParamString, BuildsTheTwelveFieldLayout) {
    const auto built = buildParamString(sample());
    ASSERT_TRUE(built) << built.error();
    // The third field packs four members: reserved2 'X', ChainNoDelete as Y, ChainNoSave as N,
    // then the company code 01, giving XYN01. The program is the one value wrapped in single
    // quotes, and the whole string stands in double quotes.
    EXPECT_EQ(*built, "\"17,4,XYN01,C:\\DATA\\,'MENU.RWN',Y,dbhost,clerk,pa\"ss'wd,Z,Y,C:\\QV\\\"");
}

// Builds each record, parses the result and compares it with the start, so builder and parser are
// held to the same layout. A change to one of them alone fails here.
TEST(ParamString, RoundTripTable) {
    std::vector<std::pair<const char*, ParamString>> cases;
    cases.emplace_back("full", sample());
    {
        ParamString p;  // a utility program from the developer: no flags, empty file-manager field
        p.DfltPath = "C:\\APP\\";
        p.DfltRunPrg = "C:\\QV\\WQELDMGR.RWN";
        p.RunFirstPrg = true;
        p.sServer = p.sUser = p.sPassword = "~~";
        cases.emplace_back("utility", p);
    }
    {
        ParamString p;  // three-character flags: the company code stays the settings file's
        p.ChainNoSave = true;
        p.FileMgrInUse = false;
        cases.emplace_back("no company code", p);
    }
    {
        ParamString p;  // empty values everywhere a value may be empty
        p.CompanyCode = "";
        p.RunFirstPrg = false;
        cases.emplace_back("empty values", p);
    }
    for (const auto& [name, params] : cases) {
        SCOPED_TRACE(name);
        const auto built = buildParamString(params);
        ASSERT_TRUE(built) << built.error();
        const auto parsed = parseParamString(*built);
        ASSERT_TRUE(parsed) << parsed.error();
        ParamString expected = params;
        // An empty company code adds nothing after the three flag characters, so the parser cannot
        // tell it from an absent one. It comes back as nullopt, and the expectation is adjusted to
        // match.
        if (expected.CompanyCode && expected.CompanyCode->empty()) expected.CompanyCode.reset();
        expectSame(*parsed, expected);
    }
}

TEST(ParamString, ReaderRules) {
    // Field 2: reserved, no-delete, no-save, then the company code when longer than three.
    const struct {
        const char* field2;
        bool noDelete, noSave;
        std::optional<std::string> company;
    } flags[] = {
        {"", false, false, std::nullopt},   {"0", false, false, std::nullopt},
        {"0YY", true, true, std::nullopt},  {"0yN", false, false, std::nullopt},
        {"0NY7", false, true, "7"},         {"0YNAB", true, false, "AB"},
        {"0YNABC", true, false, "AB"},
    };
    // Only an upper-case Y sets a flag, so 0yN leaves both off. A short field leaves the absent
    // flags off, and a code is cut to two characters: 0YNABC gives AB.
    for (const auto& f : flags) {
        SCOPED_TRACE(f.field2);
        // Four fields are spelled out and the eight commas after the path add eight empty ones,
        // which makes the required twelve. The lower-case path shows that the parser upper-cases
        // it.
        const auto p = parseParamString(std::string("\"0,0,") + f.field2 + ",c:\\data\\,,,,,,,,\"");
        ASSERT_TRUE(p) << p.error();
        EXPECT_EQ(p->ChainNoDelete, f.noDelete);
        EXPECT_EQ(p->ChainNoSave, f.noSave);
        EXPECT_EQ(p->CompanyCode, f.company);
        EXPECT_EQ(p->DfltPath, "C:\\DATA\\");
        EXPECT_EQ(p->DfltRunPrg, "") << "an empty program keeps the settings value";
        // Three states are kept apart here: an empty field leaves the optional unset, while the x
        // used in the next table reads as false.
        EXPECT_FALSE(p->FileMgrInUse.has_value());
        EXPECT_FALSE(p->RunFirstPrg);
    }
    const struct {
        const char* field4;
        const char* program;
    } programs[] = {{"'MENU'", "MENU"}, {"\"MENU\"", "MENU"}, {"MENU", "MENU"}, {"'", ""}, {"'A", ""}};
    // Fields are counted from zero, so field 4 is the fifth. Either kind of quote is taken off, a
    // bare name is kept whole, and an opening quote without its partner gives an empty name: 'A
    // yields nothing, not A.
    for (const auto& p : programs) {
        const auto parsed = parseParamString(std::string("\"a,b,c,d,") + p.field4 + ",y,s,u,p,r,x,i\"");
        ASSERT_TRUE(parsed) << p.field4;
        EXPECT_EQ(parsed->DfltRunPrg, p.program) << p.field4;
        EXPECT_FALSE(parsed->RunFirstPrg) << "only an upper-case Y runs the program";
        EXPECT_EQ(parsed->FileMgrInUse, false);
    }
}

TEST(ParamString, WrongShapeIsRejectedClearly) {
    const char* bad[] = {
        "",
        "\"",
        "0,0,0,d,'p',Y,s,u,p,0,N,i",         // no quotes
        "\"0,0,0,d,'p',Y,s,u,p,0,N\"",       // eleven fields
        "\"0,0,0,d,'p',Y,s,u,p,0,N,i,x\"",   // thirteen: a comma in a value
    };
    for (const char* text : bad) {
        const auto p = parseParamString(text);
        EXPECT_FALSE(p) << text;
        EXPECT_FALSE(p.error().empty());
    }
    // The message gives the number of fields found, so the text is fixed for one known case: 0
    // through N in this string makes eleven.
    EXPECT_EQ(parseParamString("\"0,0,0,d,'p',Y,s,u,p,0,N\"").error(),
              "The parameter string has 11 fields instead of 12.");
}

TEST(ParamString, BuilderRefusesACommaInAnyValue) {
    // Starts from a valid sample for each case and applies one change, so a refusal can come only
    // from that change.
    const auto withComma = [](auto set) {
        ParamString p = sample();
        set(p);
        return buildParamString(p);
    };
    // A comma would shift the later fields, and there is no escape for it, so the builder has to
    // refuse. The last case holds no comma: 123 is refused for its length, as the reader keeps two
    // characters. The password case must stay first, because its message is checked by index
    // below.
    const std::vector<platform::Result<std::string>> refused = {
        withComma([](ParamString& p) { p.sPassword = "pass,word"; }),
        withComma([](ParamString& p) { p.sServer = "a,b"; }),
        withComma([](ParamString& p) { p.DfltPath = "C:\\A,B\\"; }),
        withComma([](ParamString& p) { p.DfltRunPrg = "X,Y.RWN"; }),
        withComma([](ParamString& p) { p.IniPath = ","; }),
        withComma([](ParamString& p) { p.reserved0 = "1,2"; }),
        withComma([](ParamString& p) { p.CompanyCode = ",1"; }),
        withComma([](ParamString& p) { p.CompanyCode = "123"; }),
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error().empty());
    }
    EXPECT_EQ(refused[0].error(), "The password passed to the new run time may not contain a comma.");
}

// Follows values through three steps: the builder quotes and joins them and adds an outer pair of
// quotes, passedValuesParam takes that pair off, and splitPassedValues returns the list. An empty
// value comes back as nullopt, so A, empty, C keeps its three positions.
TEST(PassedValues, BuildAndReceive) {
    const struct {
        std::vector<std::string> values;
        const char* parameter;      // what the child sees as its second parameter
        const char* paramPassStr;   // what it keeps
        std::vector<std::optional<std::string>> received;
    } cases[] = {
        {{"A", "B"}, "''A','B''", "'A','B'", {"A", "B"}},
        {{}, "''", "", {}},
        {{"ONE"}, "''ONE''", "'ONE'", {"ONE"}},
        {{"A", "", "C"}, "''A','','C''", "'A','','C'", {"A", std::nullopt, "C"}},
        {{"two words", "x"}, "''two words','x''", "'two words','x'", {"two words", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        const auto built = buildPassedValues(c.values);
        ASSERT_TRUE(built) << built.error();
        EXPECT_EQ(*built, c.parameter);
        const std::string kept = passedValuesParam(*built);
        EXPECT_EQ(kept, c.paramPassStr);
        EXPECT_EQ(splitPassedValues(kept), c.received);
    }
    // A second parameter that is not in the wrapped form counts as no values at all, including the
    // filler word extra_param and a text of one character.
    EXPECT_EQ(passedValuesParam("extra_param"), "");
    EXPECT_EQ(passedValuesParam("x"), "");
}

TEST(PassedValues, CommaOrQuoteIsRefused) {
    for (const char* value : {"a,b", "it's", "say \"hi\""}) {
        // The good value in front makes the bad one second, which shows that the message counts
        // from one.
        const auto built = buildPassedValues({"ok", value});
        EXPECT_FALSE(built) << value;
        EXPECT_NE(built.error().find("Passed value 2"), std::string::npos) << built.error();
    }
}

}  // namespace
}  // namespace qv::core
