/*
 * Checks how settings files become run-time settings and how they are written back. The fixture
 * tests write an INI file into a temporary directory, run the whole start-up plan and then look at
 * the settings it filled; the others call the file-name, save and parse functions directly.
 * Sources are layered: defaults hold until a key replaces them, and with SeparateConfig the shared
 * settings come from a per-user file instead of the main one. Saving also depends on content,
 * since a file with secrets gets stricter permissions when it is created.
 */
#include "tests/core/startup_plan/startup_fixture.h"

#include "core/cipher/param_cipher.h"
#include "core/startup/settings_file_io.h"
#include "core/startup/settings_reader.h"
#include "core/startup/user_config_file.h"
#include "platform/settings/ini_file.h"
#include "tests/support/recording_host.h"

#include <sys/stat.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// An empty file is valid and start-up goes on, with each setting at its default. This differs from
// having no file, which ends the run.
TEST_F(StartUpTest, SettingsDefaultsWhenTheFileIsEmpty) {
    root.write("cwd/QELPRO7.INI", "");
    const auto out = run(input());
    ASSERT_FALSE(out.ended);
    EXPECT_EQ(settings.DfltCompanyCode, "B  ");
    // CompanyCode is what follows the first character of DfltCompanyCode: "B  " leaves two blanks,
    // just as B01 would leave 01.
    EXPECT_EQ(settings.CompanyCode, "  ");
    EXPECT_EQ(settings.AutoAddFlds, 1000);
    EXPECT_EQ(settings.NumRetries, 2);
    EXPECT_EQ(settings.TimeBtwnRetry, 2);
    // With the DataDictPath key absent the dictionary is looked for beside the executable. A key
    // that is present but empty means the data directory instead, as the next test shows.
    EXPECT_EQ(settings.DataDictPath, settings.ExePath);
    EXPECT_EQ(settings.sUser, "Public");  // an empty stored user
    EXPECT_EQ(settings.sServer, "");
    EXPECT_EQ(settings.SMTPServer, "NONE");
    EXPECT_EQ(settings.POP3Server, "NONE");
    EXPECT_EQ(settings.SmtpPort, 25);
    EXPECT_EQ(settings.TimeAMStr, "AM");
    EXPECT_TRUE(settings.AskYesNo);
    EXPECT_EQ(settings.Date5Str, "mm/yy");
    EXPECT_EQ(settings.Date7Str, "mm/yyyy");
    EXPECT_FALSE(settings.DBAPrgs);
}

TEST_F(StartUpTest, SetupKeysMoveTheDataDirectoryAndTheDictionary) {
    fs::create_directories(dir("data/dict"));
    // An empty file is enough: its presence in the executable directory is what turns DBAPrgs on.
    root.write("exe/qv5wdba.exe", "");
    root.write("cwd/QELPRO7.INI",
               "[Setup]\nDefaultPath=" + dir("DATA").string() + "\nDataDictPath=\nMainMenu=1\nAutoAddFlds=50\n"
               "[FileManager]\nUseBtrvMemos=True\nMU Num Retries=7\n[Runtime Options]\nLimitRuntime=1\n"
               "[Email Settings]\nSMTP Port=2525\n[qv5win]\nEnable Legacy Termination Warning=1\n");
    const auto out = run(input());
    ASSERT_FALSE(out.ended);
    // The setting names DATA while the directory on disk is data, so the path is matched without
    // regard to case and the real spelling is kept.
    EXPECT_EQ(out.workingDirectory, dir("data"));
    EXPECT_EQ(settings.DfltPath, dir("data").string() + "/");
    EXPECT_EQ(settings.DataDictPath, settings.DfltPath);  // an empty value: the data directory
    // The settings file stays where it was found, so IniPath and DfltPath part ways once
    // DefaultPath moves the data directory.
    EXPECT_EQ(settings.IniPath, dir("cwd").string() + "/");
    EXPECT_FALSE(settings.FirstPrgMainMenu);              // no default program: no main menu
    EXPECT_EQ(settings.AutoAddFlds, 50);
    EXPECT_TRUE(settings.UseBtrvMemos);
    EXPECT_EQ(settings.NumRetries, 7);
    EXPECT_TRUE(settings.LimitRuntime);
    EXPECT_EQ(settings.SmtpPort, 2525);
    EXPECT_TRUE(settings.ShowLegacyWarning);
    EXPECT_TRUE(settings.DBAPrgs);
    ASSERT_NE(out.find("memo file"), nullptr);
}

// MainMenu is absent, so the default program is run directly and the main form stays hidden.
// Program names are upper-cased, and a directory given without a closing slash gets one.
TEST_F(StartUpTest, DefaultProgramWithoutMainMenuRunsFirstAndHidesTheMenu) {
    root.write("cwd/QELPRO7.INI", "[Setup]\nDfltRunPrg=orders\nDataDictPath=" + dir("exe").string() + "\n");
    const auto out = run(input());
    EXPECT_EQ(settings.DfltRunPrg, "ORDERS");
    EXPECT_TRUE(settings.RunFirstPrg);
    EXPECT_FALSE(out.showMainForm);
    EXPECT_EQ(settings.DataDictPath, dir("exe").string() + "/");
}

TEST_F(StartUpTest, EncipheredSharedSettingsUseThePhrasesOfTheSettingsFile) {
    const std::string phrase = "An installation's own parameter phrase";
    // Enciphers with the phrase stored in the file itself. The reader must therefore take up
    // [Cipher Phrases] before it deciphers a shared setting; in the other order these values would
    // not come out.
    const auto enc = [&](std::string_view v) { return core::encipherString(v, phrase); };
    root.write("cwd/QELPRO7.INI", "[Cipher Phrases]\nParameter Phrase=" + phrase +
                                      "\n[User Options]\nCS Server Name=" + enc("srv") + "\nCS User Name=" +
                                      enc("ann") + "\nCS Password=" + enc("pw1") + "\nAMString=vm\n"
                                      "[EMail Settings]\nSMTP Server=" + enc("smtp.local") +
                                      "\nSMTP Pswd=" + enc("mailpw") + "\nPOP3 User Name=" + enc("ann.p") + "\n");
    ASSERT_FALSE(run(input()).ended);
    EXPECT_EQ(settings.sServer, "srv");
    EXPECT_EQ(settings.sUser, "ann");
    // Passwords are asked through is() inside EXPECT_TRUE, so a failing check does not print the
    // stored value.
    EXPECT_TRUE(settings.sPassword.is("pw1"));
    EXPECT_EQ(settings.TimeAMStr, "vm");
    EXPECT_EQ(settings.SMTPServer, "smtp.local");
    EXPECT_TRUE(settings.SMTPPswd.is("mailpw"));
    EXPECT_EQ(settings.POP3UserName, "ann.p");
    // The phrase is left in process-wide state, which is why the fixture's destructor puts the
    // default phrases back for the next test.
    EXPECT_EQ(core::cipherPhrases().paramPhrase, phrase);
}

// When the user has no file of their own, the main file's shared settings are not used as a
// fallback. The connection fields keep the ~~ placeholder, which differs from the Public that an
// empty stored user gives.
TEST_F(StartUpTest, SeparateConfigWithoutAUserFileReadsNoSharedSettings) {
    root.write("cwd/QELPRO7.INI", "[Setup]\nSeparateConfig=1\n[User Options]\nCS Server Name=" +
                                      core::EncryptParamStr("srv") + "\nAMString=xx\n");
    ASSERT_FALSE(run(input()).ended);
    EXPECT_EQ(settings.sServer, "~~");
    EXPECT_EQ(settings.sUser, "~~");
    EXPECT_TRUE(settings.sPassword.is("~~"));
    EXPECT_EQ(settings.TimeAMStr, "AM");
    EXPECT_TRUE(settings.UserConfigFile.empty());
}

TEST_F(StartUpTest, SeparateConfigReadsTheUsersOwnFile) {
    root.write("cwd/QELPRO7.INI", "[Setup]\nSeparateConfig=1\n[User Options]\nAMString=xx\n");
    // The file is named in lower case to show that the lookup ignores case and that UserConfigFile
    // records the name as it is on disk. The am! value must win over the xx in the main file,
    // which is not consulted for this section.
    root.write("cwd/qvjdoe.ini", "[User Options]\nCS User Name=" + core::EncryptParamStr("jd") + "\nAMString=am!\n");
    ASSERT_FALSE(run(input()).ended);
    EXPECT_EQ(settings.UserConfigFile, "qvjdoe.ini");
    EXPECT_EQ(settings.sUser, "jd");
    EXPECT_EQ(settings.TimeAMStr, "am!");
}

TEST(UserConfigFileName, FromUserOrComputer) {
    struct Case {
        const char* user;
        const char* computer;
        const char* expected;
    } cases[] = {
        {"jdoe", "BOX", "QVJDOE.INI"},
        {"Owner", "box-2", "QVBOX-2.INI"},
        {"", "pc", "QVPC.INI"},
        {"j doe~{|}", "", "QVJDOE.INI"},  // only '!' through 'z' are kept
        {"", "", ""},
        {"~~~", "", ""},
    };
    // The user name is used unless it is empty or Owner; then the computer name takes its place.
    // What remains is upper-cased between QV and .INI, and if no character survives, the result is
    // empty rather than QV.INI.
    for (const auto& c : cases) EXPECT_EQ(core::userConfigFileName(c.user, c.computer), c.expected) << c.user;
}

// Dots and slashes lie between '!' and 'z', so the character filter lets ../x through and the name
// would become QV../X.INI. The lookup has to answer with an empty name.
TEST(UserConfigFile, ANameThatWouldLeaveTheDirectoryIsRefused) {
    TempDir d;
    d.write("QV..INI", "");
    fs::create_directories(d.path() / "QV..");
    EXPECT_EQ(core::GetUserConfigFile(d.path(), "../x", ""), "");
}

TEST(SettingsFileSave, AFileWithSecretsIsOwnerOnly) {
    TempDir d;
    auto plain = platform::IniFile::parse("[QV5Win]\nRow Pixels=12\n");
    ASSERT_TRUE(core::saveSettingsFile(plain, d.path() / "A.INI"));
    auto secret = platform::IniFile::parse("[User Options]\nCS Password=" + core::EncryptParamStr("x") + "\n");
    ASSERT_TRUE(core::saveSettingsFile(secret, d.path() / "B.INI"));
    struct stat st {};
    ASSERT_EQ(::stat((d.path() / "B.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((d.path() / "A.INI").c_str(), &st), 0);
    // Asks for at least one group or other permission bit and leaves the exact mode open. The
    // point is the contrast with the file holding a password.
    EXPECT_NE(st.st_mode & 0077, 0u);
}

// Cipher phrases are secrets too; an existing file keeps its mode (a shared, group-writable
// one stays shared), and one holding a password that others can read draws a warning.
TEST(SettingsFileSave, PhrasesAreSecretsAndAnExistingFileKeepsItsMode) {
    TempDir d;
    // The warning about a readable file goes through the host, so a recording one must be
    // installed before the first save.
    test::RecordingHost host;
    platform::ScopedHost scoped(host);
    auto phrases = platform::IniFile::parse("[Cipher Phrases]\nRun File Phrase=ours\n");
    ASSERT_TRUE(core::saveSettingsFile(phrases, d.path() / "P.INI"));
    struct stat st {};
    ASSERT_EQ(::stat((d.path() / "P.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    d.write("SHARED.INI", "[Setup]\n");
    // Mode 0664 gives others the read bit, so the save succeeds, keeps the mode and adds one box.
    // With 0660 below that bit is gone, and the count stays at one.
    ASSERT_EQ(::chmod((d.path() / "SHARED.INI").c_str(), 0664), 0);
    auto secret = platform::IniFile::parse("[User Options]\nCS Password=" + core::EncryptParamStr("x") + "\n");
    ASSERT_TRUE(core::saveSettingsFile(secret, d.path() / "SHARED.INI"));
    ASSERT_EQ(::stat((d.path() / "SHARED.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("can be read by every user"), std::string::npos) << host.boxes[0].text;

    ASSERT_EQ(::chmod((d.path() / "SHARED.INI").c_str(), 0660), 0);
    ASSERT_TRUE(core::saveSettingsFile(secret, d.path() / "SHARED.INI"));
    EXPECT_EQ(host.boxes.size(), 1u);  // not readable by others: no warning
}

// A byte-order mark before the first section loses nothing and is kept on a rewrite.
TEST(SettingsFileRead, AByteOrderMarkIsSkippedAndKept) {
    // If the three mark bytes were taken as part of the first line, [Setup] would not be
    // recognised and its keys would be lost.
    auto ini = platform::IniFile::parse("\xEF\xBB\xBF[Setup]\r\nDfltCompanyCode=B01\r\n");
    EXPECT_EQ(ini.readString("Setup", "DfltCompanyCode", ""), "B01");
    EXPECT_EQ(ini.sections(), std::vector<std::string>{"Setup"});
    EXPECT_EQ(ini.text().substr(0, 3), "\xEF\xBB\xBF");
}

}  // namespace
}  // namespace qv::test
