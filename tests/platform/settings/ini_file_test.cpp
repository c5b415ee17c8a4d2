/*
 * Checks reading, editing and saving of settings files, first on text held in memory and then on
 * files in a temporary directory. The in-memory tests build an object with parse, look values up
 * or change them through the write and erase calls, and compare text() byte for byte where layout
 * matters, so a lost comment or line ending shows. The disk tests go through load, write and save
 * and then read the result back independently of the object. The hand-edited sample is constant
 * and every test makes its own objects, so the tests can run in any order.
 */
#include "platform/settings/ini_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {
namespace {

// A file as people leave them: comments of both kinds, blank lines, odd spacing, a line
// that is not a setting, an unknown section, CR LF endings and no line break at the end.
constexpr const char* kHandEdited =
    "; settings of the run time\r\n"
    "[Setup]\r\n"
    "Titlebar = Payroll  \r\n"
    "# keep this one\r\n"
    "HideMainForm=0\r\n"
    "this line is not a setting\r\n"
    "\r\n"
    "[Unknown Section]\r\n"
    "Whatever=kept\r\n"
    "\r\n"
    "; the printers\r\n"
    "[QV5Win]\r\n"
    "Font Size Reg=9";

TEST(IniFile, LooksUpLikeAProfileFile) {
    const IniFile ini = IniFile::parse(kHandEdited);
    // nullopt stands for "no such setting", which differs from a setting that is present with an
    // empty value.
    struct Case { const char* section; const char* key; std::optional<std::string> value; };
    const Case cases[] = {
        {"Setup", "Titlebar", "Payroll"},          // blanks around the value are not part of it
        {"SETUP", "titlebar", "Payroll"},          // case-insensitive section and key
        {" setup ", "TITLEBAR ", "Payroll"},
        {"Setup", "HideMainForm", "0"},
        {"Setup", "this line is not a setting", std::nullopt},
        {"Setup", "Whatever", std::nullopt},       // belongs to another section
        {"Unknown Section", "Whatever", "kept"},
        {"qv5win", "Font Size Reg", "9"},          // last line without a line break
        {"Missing", "Titlebar", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.value(c.section, c.key), c.value) << c.section << "/" << c.key;
    // Sections come back in file order and in the file's own spelling, although lookup ignores
    // case.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Setup", "Unknown Section", "QV5Win"}));
    // The comment and the line without "=" lie between or after these two keys and must not be
    // listed as keys.
    EXPECT_EQ(ini.keys("setup"), (std::vector<std::string>{"Titlebar", "HideMainForm"}));
}

TEST(IniFile, FirstOfDuplicatesCountsAndQuotesAreStripped) {
    // The input has a setting ahead of any section, a repeated key, three kinds of quoting and a
    // second section whose name differs from the first in case alone.
    const IniFile ini = IniFile::parse(
        "stray=before any section\n[A]\nk=1\nk=2\nq=\"quoted value\"\nhalf=\"open\nsingle='x'\n[a]\nk=3\nother=4\n");
    // The first k wins over both the later k=2 in the same section and the k=3 under [a].
    EXPECT_EQ(ini.value("A", "k"), "1");
    EXPECT_EQ(ini.value("A", "other"), std::nullopt);   // the second [a] is shadowed
    EXPECT_EQ(ini.value("A", "q"), "quoted value");
    // Quotes are taken off as a pair; a lone opening quote is part of the value and stays.
    EXPECT_EQ(ini.value("A", "half"), "\"open");
    EXPECT_EQ(ini.value("A", "single"), "x");
    // An empty section name must not become a way to reach lines that stand before the first
    // header.
    EXPECT_EQ(ini.value("", "stray"), std::nullopt);
}

TEST(IniFile, MalformedLinesAreKeptAndIgnored) {
    // "[Broken" lacks its closing bracket, so it opens no section and the key below it belongs to
    // none. "=no key" has a value but no name.
    const char* text = "[Broken\nkey=in broken\n=no key\n[Good]\njust words\nk=v\n";
    const IniFile ini = IniFile::parse(text);
    EXPECT_FALSE(ini.sectionExists("Broken"));
    EXPECT_EQ(ini.value("Good", "k"), "v");
    EXPECT_EQ(ini.value("Good", "just words"), std::nullopt);
    EXPECT_EQ(ini.keys("Good"), std::vector<std::string>{"k"});
    // Ignored lines still have to survive a rewrite, since users may have put them there on
    // purpose.
    EXPECT_EQ(ini.text(), text);
}

TEST(IniFile, RewriteKeepsEverythingButTheChangedValues) {
    IniFile ini = IniFile::parse(kHandEdited);
    // Parsing alone must neither reformat the text nor mark it as changed; the writes below start
    // from that state.
    EXPECT_EQ(ini.text(), kHandEdited);
    EXPECT_FALSE(ini.modified());

    // The line keeps its own spelling and the blanks around "=": "Titlebar = Payroll" with two
    // trailing blanks becomes "Titlebar = Accounts", and the trailing blanks go with the old
    // value.
    ASSERT_TRUE(ini.writeString("setup", "TITLEBAR", "Accounts"));    // existing key, other case
    // A new key goes in directly after the section's last real setting, here HideMainForm, and so
    // ahead of the malformed line and the blank line that close the section.
    ASSERT_TRUE(ini.writeString("Setup", "HelpFileName", "QEL.HLP")); // new key in a section
    // The last line has no line break, so one must be added before the new key; otherwise the two
    // would run together as "Font Size Reg=9Row Pixels=12".
    ASSERT_TRUE(ini.writeInteger("QV5Win", "Row Pixels", 12));        // section at the end, no final break
    ASSERT_TRUE(ini.writeBool("Compiler Settings", "Debug", true));   // new section
    EXPECT_TRUE(ini.modified());

    EXPECT_EQ(ini.text(),
              "; settings of the run time\r\n"
              "[Setup]\r\n"
              "Titlebar = Accounts\r\n"
              "# keep this one\r\n"
              "HideMainForm=0\r\n"
              "HelpFileName=QEL.HLP\r\n"
              "this line is not a setting\r\n"
              "\r\n"
              "[Unknown Section]\r\n"
              "Whatever=kept\r\n"
              "\r\n"
              "; the printers\r\n"
              "[QV5Win]\r\n"
              "Font Size Reg=9\r\n"
              "Row Pixels=12\r\n"
              "[Compiler Settings]\r\n"
              "Debug=1\r\n");
}

TEST(IniFile, EraseKeysAndSections) {
    IniFile ini = IniFile::parse("[A]\nx=1\ny=2\nx=3\n; about B\n[B]\nz=1\n[b]\nz=2\n[C]\nw=1\n");
    // Both x lines have to go. If just the first were removed, x=3 would surface and the key would
    // seem to come back with another value.
    EXPECT_TRUE(ini.eraseKey("a", "X"));
    EXPECT_FALSE(ini.valueExists("A", "x"));
    EXPECT_FALSE(ini.eraseKey("A", "x"));
    // The same holds for sections: [B] and the shadowed [b] are removed together, or z=2 would
    // become visible.
    EXPECT_TRUE(ini.eraseSection("B"));
    EXPECT_FALSE(ini.sectionExists("B"));
    EXPECT_FALSE(ini.eraseSection("B"));
    // A comment between sections belongs to the body of the one above it.
    EXPECT_EQ(ini.text(), "[A]\ny=2\n; about B\n[C]\nw=1\n");
}

TEST(IniFile, RefusesWhatCannotBeStoredInALine) {
    IniFile ini = IniFile::parse("[A]\nk=v\n");
    struct Case { const char* section; const char* key; const char* value; };
    const Case cases[] = {
        {"A", "", "v"}, {"A", "  ", "v"}, {"A", "k", "two\nlines"}, {"A", "k", "cr\r"},
        {"A", "a=b", "v"}, {"A", "[x]", "v"}, {"A", ";c", "v"}, {"A", "#c", "v"},
        {"A]", "k", "v"}, {"A\nB", "k", "v"},
    };
    // These names and values could not be read back from one line as they were given. A line break
    // would start a second line, "=" would move the point where key and value part, a leading ";"
    // or "#" would make a comment, and "]" would end the header early.
    for (const auto& c : cases) EXPECT_FALSE(ini.writeString(c.section, c.key, c.value)) << c.key << "/" << c.value;
    EXPECT_EQ(ini.text(), "[A]\nk=v\n");
    // A refused write leaves the object unmodified as well as its text.
    EXPECT_FALSE(ini.modified());
}

TEST(IniFile, TypedGetters) {
    const IniFile ini = IniFile::parse(
        "[T]\ndec=42\nneg= -17 \nhex=$1F\nhex0x=0x10\nallbits=$FFFFFFFF\nbig=2147483648\nmin=-2147483648\n"
        "junk=12abc\nempty=\nyes=True\nno=false\none=1\nzero=0\nword=maybe\n");
    struct IntCase { const char* key; std::int32_t expected; };
    // The fallback 5 is the value of no key in the input, so a 5 shows that the text was refused.
    // $FFFFFFFF is taken as a 32-bit pattern and gives -1, while decimal 2147483648 is one above
    // the largest int32 and falls back. "12abc" is refused whole instead of being read as 12.
    const IntCase ints[] = {
        {"dec", 42}, {"neg", -17}, {"hex", 31}, {"hex0x", 16}, {"allbits", -1}, {"big", 5},
        {"min", INT32_MIN}, {"junk", 5}, {"empty", 5}, {"absent", 5},
    };
    for (const auto& c : ints) EXPECT_EQ(ini.readInteger("T", c.key, 5), c.expected) << c.key;
    struct BoolCase { const char* key; bool fallback; bool expected; };
    // Words that are understood are paired with the opposite fallback, so the result cannot come
    // from the fallback by accident. "maybe" is tried with both, and dec=42 shows that a number
    // other than 1 also counts as true.
    const BoolCase bools[] = {
        {"yes", false, true}, {"no", true, false}, {"one", false, true}, {"zero", true, false},
        {"dec", false, true}, {"word", true, true}, {"word", false, false}, {"absent", true, true},
    };
    for (const auto& c : bools) EXPECT_EQ(ini.readBool("T", c.key, c.fallback), c.expected) << c.key;
    EXPECT_EQ(ini.readString("T", "absent", "dflt"), "dflt");
    EXPECT_EQ(ini.readString("T", "empty", "dflt"), "");   // present but empty is not absent
}

// Hand-written settings answer yes or no in words as well as numbers.
TEST(IniFile, BooleansReadYesAndNoWords) {
    const IniFile ini = IniFile::parse("[T]\nbigY=Y\nsmallY=y\nYes=Yes\nloudYes=YES\nbigN=N\nsmallN=n\nNo=No\n"
                                       "nope=nope\nyess=yess\nspaced= y \n");
    struct Case { const char* key; bool fallback; bool expected; };
    // As above, a recognised word gets the opposite fallback. "nope" and "yess" begin like valid
    // answers, which shows that the whole word is matched and not its first letter.
    const Case cases[] = {
        {"bigY", false, true}, {"smallY", false, true}, {"Yes", false, true}, {"loudYes", false, true},
        {"spaced", false, true}, {"bigN", true, false}, {"smallN", true, false}, {"No", true, false},
        // Other words keep the fallback.
        {"nope", true, true}, {"nope", false, false}, {"yess", false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.readBool("T", c.key, c.fallback), c.expected) << c.key;
}

TEST(IniFile, NewFileUsesWindowsLineEndings) {
    IniFile ini;
    ASSERT_TRUE(ini.writeString("Setup", "Titlebar", "X"));
    // With no text to take a line ending from, CR LF is used.
    EXPECT_EQ(ini.text(), "[Setup]\r\nTitlebar=X\r\n");
    // An existing file keeps its own style: the LF after [A] decides, both for the break added
    // after "k=v" and for the new line.
    IniFile unix = IniFile::parse("[A]\nk=v");
    ASSERT_TRUE(unix.writeString("A", "n", "w"));
    EXPECT_EQ(unix.text(), "[A]\nk=v\nn=w\n");
}

TEST(IniFileOnDisk, MissingFileIsEmptyAndSavesWhereItWasAsked) {
    test::TempDir dir;
    const auto file = dir.path() / "QELPRO7.INI";
    // A missing file is a normal first start: load succeeds with no sections and remembers the
    // path, so that save() below can create the file there.
    auto ini = IniFile::load(file);
    ASSERT_TRUE(ini.ok()) << ini.error();
    EXPECT_TRUE(ini->sections().empty());
    ASSERT_TRUE(ini->writeString("Setup", "Titlebar", "T"));
    ASSERT_TRUE(ini->save().ok());
    EXPECT_EQ(test::readFile(file), "[Setup]\r\nTitlebar=T\r\n");
}

TEST(IniFileOnDisk, UnreadableFileIsAClearError) {
    test::TempDir dir;
    const auto asDirectory = dir.path() / "DIR.INI";
    std::filesystem::create_directory(asDirectory);
    auto ini = IniFile::load(asDirectory);
    ASSERT_FALSE(ini.ok());
    EXPECT_NE(ini.error().find("Cannot read settings file"), std::string::npos);
    // The message has to name the file, as the user sees the text and not the path that was passed
    // in.
    EXPECT_NE(ini.error().find("DIR.INI"), std::string::npos);

    // A directory in the way of the path is an error too, not an empty file.
    dir.write("PLAIN", "x");
    EXPECT_FALSE(IniFile::load(dir.path() / "PLAIN" / "A.INI").ok());

    // Permission bits do not stop root, so this part would fail in a container that runs the tests
    // as root.
    if (::geteuid() != 0) {   // root reads anything
        const auto locked = dir.write("LOCKED.INI", "[A]\nk=v\n");
        ::chmod(locked.c_str(), 0);
        const auto refused = IniFile::load(locked);
        ASSERT_FALSE(refused.ok());
        EXPECT_NE(refused.error().find("Permission denied"), std::string::npos) << refused.error();
    }
}

TEST(IniFileOnDisk, SaveIsAtomicKeepsModeAndAppliesAGivenOne) {
    test::TempDir dir;
    const auto file = dir.write("APP.INI", "; mine\n[A]\nk=v\n");
    ::chmod(file.c_str(), 0640);
    auto ini = IniFile::load(file);
    ASSERT_TRUE(ini.ok());
    ASSERT_TRUE(ini->writeString("A", "k", "w"));
    ASSERT_TRUE(ini->save().ok());
    EXPECT_EQ(test::readFile(file), "; mine\n[A]\nk=w\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Writing a new file and renaming it over the old one would give it the new file's mode, so
    // the old 0640 has to be carried over. The mask 07777 drops the file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const auto secret = dir.path() / "SECRET.INI";
    ASSERT_TRUE(ini->saveAs(secret, 0600).ok());
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // After saveAs the object belongs to the new path, and a later save() goes there.
    EXPECT_EQ(ini->file(), secret);

    // No temporary files are left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // The two entries are APP.INI and SECRET.INI; a leftover temporary file would make it three.
    EXPECT_EQ(entries, 2);
}

TEST(IniFileOnDisk, SaveIntoAMissingDirectoryFailsAndSaysWhere) {
    test::TempDir dir;
    IniFile ini;
    ASSERT_TRUE(ini.writeString("A", "k", "v"));
    const auto result = ini.saveAs(dir.path() / "no" / "such" / "A.INI");
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("A.INI"), std::string::npos);
    // A default-constructed object has no path, so save() must report an error.
    EXPECT_FALSE(IniFile().save().ok());   // nowhere to save
}

TEST(IniFileOnDisk, SavingThroughASymlinkKeepsTheLink) {
    test::TempDir dir;
    const auto real = dir.write("real/QELPRO7.INI", "[A]\nk=v\n");
    const auto link = dir.path() / "LINK.INI";
    std::filesystem::create_symlink(real, link);
    auto ini = IniFile::load(link);
    ASSERT_TRUE(ini.ok());
    ASSERT_TRUE(ini->writeString("A", "k", "w"));
    ASSERT_TRUE(ini->save().ok());
    // A rename onto the link itself would replace it with a plain file and leave the real file at
    // k=v, so both the link and its target are checked.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::readFile(real), "[A]\nk=w\n");
}

}  // namespace
}  // namespace qv::platform
