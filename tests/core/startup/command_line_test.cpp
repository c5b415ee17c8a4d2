// The run time's command-line forms and the hand-over of the parameter string to a child.
#include "core/cipher/param_cipher.h"
#include "core/startup/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv::core {
namespace {

// The arguments are gone when this returns, so the tests that use the result rely on it owning its
// text. An env of nullopt stands for a variable that is not set.
RuntimeCommandLine parse(std::vector<std::string> args, std::optional<std::string_view> env = std::nullopt) {
    return parseCommandLine(args, env);
}

TEST(CommandLine, FormsByParameterCount) {
    // The number of arguments picks the form, but three make a Child only if the first can be a
    // parameter string; an empty one gives Other. The marker is matched in lower case only, while
    // the name after it is raised to upper case. A missing marker gives nullopt and a marker
    // without a name gives an empty string, so the two can be told apart.
    const struct {
        std::vector<std::string> args;
        CommandLineForm form;
        const char* dataDir;
        std::optional<std::string> runPrg;
    } cases[] = {
        {{}, CommandLineForm::None, "", std::nullopt},
        {{"C:\\DATA"}, CommandLineForm::DataDir, "C:\\DATA\\", std::nullopt},
        {{"C:\\DATA\\"}, CommandLineForm::DataDir, "C:\\DATA\\", std::nullopt},
        {{"/srv/data/"}, CommandLineForm::DataDir, "/srv/data/", std::nullopt},
        {{"C:\\DATA", "/runprg:payroll"}, CommandLineForm::DataDirRunPrg, "C:\\DATA\\", "PAYROLL"},
        // The name is what follows the marker, wherever the marker stands.
        {{"C:\\DATA", "-x /runprg:menu.rwn"}, CommandLineForm::DataDirRunPrg, "C:\\DATA\\", "MENU.RWN"},
        {{"C:\\DATA", "/RUNPRG:PAYROLL"}, CommandLineForm::DataDirRunPrg, "C:\\DATA\\", std::nullopt},
        {{"C:\\DATA", "/runprg:"}, CommandLineForm::DataDirRunPrg, "C:\\DATA\\", ""},
        {{"", "x", "y"}, CommandLineForm::Other, "", std::nullopt},
        {{"a", "b", "c", "d"}, CommandLineForm::Other, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() ? c.args.back() : "none");
        const auto line = parseCommandLine(c.args, std::nullopt);
        EXPECT_EQ(line.form, c.form);
        EXPECT_EQ(line.dataDir, c.dataDir);
        EXPECT_EQ(line.runPrg, c.runPrg);
    }
}

// The limit applies to the name alone, without the marker: of 300 letters the first 255 stay.
TEST(CommandLine, RunPrgNameIsCutAt255Characters) {
    const auto line = parse({"D", "/runprg:" + std::string(300, 'a')});
    ASSERT_TRUE(line.runPrg);
    EXPECT_EQ(*line.runPrg, std::string(255, 'A'));
}

// The values differ from field to field, so a swap in the order of fields would show. The mixed
// case of the password shows that it comes through unchanged.
ParamString childParams() {
    ParamString p;
    p.ChainNoSave = true;
    p.CompanyCode = "02";
    p.DfltPath = "C:\\DATA\\";
    p.DfltRunPrg = "ORDERS.RWN";
    p.RunFirstPrg = true;
    p.sServer = "db";
    p.sUser = "clerk";
    p.sPassword = "s3cret-Pw";
    p.FileMgrInUse = false;
    p.IniPath = "C:\\QV\\";
    return p;
}

// Follows the whole hand-over: the parent builds the launch, then its arguments and the enciphered
// string are parsed and read as the child would do it. The string is passed straight to
// parseCommandLine, so this process's own environment is not touched.
TEST(CommandLine, ChildGetsTheStringThroughItsEnvironment) {
    const auto values = buildPassedValues({"A", "B"});
    const auto launch = buildChildLaunch(childParams(), *values, "extra_param");
    ASSERT_TRUE(launch) << launch.error();

    // Nothing on the command line reveals the logon, enciphered or not.
    ASSERT_EQ(launch->arguments.size(), 3u);
    // The string, and where the parent's settings are (their phrases decipher it).
    ASSERT_EQ(launch->environment.size(), 2u);
    const auto& [name, enciphered] = launch->environment[0];
    EXPECT_EQ(name, kParamStringVariable);
    EXPECT_EQ(launch->environment[1], (std::pair<std::string, std::string>{std::string(kSettingsDirVariable), "C:\\QV\\"}));
    for (const auto& arg : launch->arguments) {
        EXPECT_EQ(arg.find("s3cret"), std::string::npos);
        EXPECT_EQ(arg.find(enciphered), std::string::npos);
    }
    // Shows that the password really is in the string. Without this, the searches of the arguments
    // above would also pass if it had been dropped.
    EXPECT_NE(DecryptParamStr(enciphered).find("s3cret-Pw"), std::string::npos);

    const auto line = parseCommandLine(launch->arguments, enciphered);
    ASSERT_EQ(line.form, CommandLineForm::Child);
    const auto start = readChildStart(line);
    ASSERT_TRUE(start) << start.error();
    EXPECT_EQ(start->params.sPassword, "s3cret-Pw");
    EXPECT_EQ(start->params.DfltRunPrg, "ORDERS.RWN");
    EXPECT_EQ(start->params.CompanyCode, "02");
    EXPECT_TRUE(start->params.ChainNoSave);
    // The passed values travel as one argument, each in single quotes and separated by commas.
    EXPECT_EQ(start->ParamPassStr, "'A','B'");
}

// Here the first argument is the enciphered string itself and no variable is set. Both spellings
// of the second argument mean that no values were passed, so ParamPassStr is empty for each.
TEST(CommandLine, ThreeParameterFormStaysAccepted) {
    const std::string enciphered = EncryptParamStr(buildParamString(childParams()).value());
    for (const char* values : {"extra_param", "''"}) {
        const auto line = parse({enciphered, values, "QELPRO7"});
        ASSERT_EQ(line.form, CommandLineForm::Child);
        EXPECT_EQ(line.tag, "QELPRO7");
        const auto start = readChildStart(line);
        ASSERT_TRUE(start) << start.error();
        EXPECT_EQ(start->params.sUser, "clerk");
        EXPECT_EQ(start->ParamPassStr, "") << values;
    }
}

TEST(CommandLine, ChildWithUnreadableStringIsAnError) {
    // The two cases fail at different stages: the first cannot be deciphered, while the second
    // deciphers well but splits at its commas into 3 fields. Parsing still returns a line for
    // both; it is readChildStart that reports the error.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"not base64!", "The parameter string could not be deciphered."},
        {EncryptParamStr("\"only,three,fields\""), "The parameter string has 3 fields instead of 12."},
    };
    for (const auto& [first, error] : cases) {
        const auto start = readChildStart(parse({first, "extra_param", "extra_param"}));
        EXPECT_FALSE(start);
        EXPECT_EQ(start.error(), error);
    }
    // The environment marker without the variable is no child at all.
    EXPECT_EQ(parse({std::string(kParamFromEnvironment), "''", "extra_param"}).form, CommandLineForm::Other);
}

// Once taken, the variable is gone, so processes started later do not inherit the string. A second
// call finds nothing, so the caller has to keep the first result.
TEST(CommandLine, TakingTheVariableRemovesIt) {
    const std::string name(kParamStringVariable);
    ::setenv(name.c_str(), "ENCIPHERED", 1);
    EXPECT_EQ(takeParamStringFromEnvironment(), "ENCIPHERED");
    EXPECT_EQ(std::getenv(name.c_str()), nullptr);
    EXPECT_EQ(takeParamStringFromEnvironment(), std::nullopt);
}

// Commas separate the fields, so one inside the password would give the child 13 fields instead of
// 12. The parent refuses it before a launch exists, and the error names the field.
TEST(CommandLine, RefusedParameterStringStartsNoChild) {
    ParamString p = childParams();
    p.sPassword = "with,comma";
    const auto launch = buildChildLaunch(p, "extra_param", "extra_param");
    EXPECT_FALSE(launch);
    EXPECT_NE(launch.error().find("password"), std::string::npos);
}

}  // namespace
}  // namespace qv::core
