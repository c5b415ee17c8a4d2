/*
 * Sets up an application in a temporary directory and drives the compiler and the run time on it
 * as child processes. The constructor writes the settings file; describe turns one dictionary
 * content into the dictionary DICT and the empty keyed files and tables that go with it. compile
 * then leaves a program for run to start, and logLines reads back what that program traced. The
 * directory is the state these steps share, and each process is started in it unless the caller of
 * run names another. The constructor joins the server back end and the destructor leaves it.
 */
#include "tests/apps/runtime/installation.h"
#include "tests/apps/runtime/back_end.h"

#include "data/dictionary/dictionary_builder.h"
#include "data/dictionary/file_description.h"
#include "data/keyed/field_block.h"
#include "data/keyed/record_manager.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/table_library.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <sstream>

// Designated initialisers leave the rest of each definition at its defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::test {

namespace fs = std::filesystem;
using data::DictFieldDef;
using data::DictFileDef;

namespace {

// Low byte first whatever the host's own order: 4096 is stored as 00 10.
void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The field's offset in its record (offsets follow each other unless given).
int offsetOf(const DictFileDef& file, const std::string& field) {
    int at = 0;
    for (const DictFieldDef& f : file.fields) {
        // A given offset restarts the count, so fields after it without one follow on from there.
        if (f.offset >= 0) at = f.offset;
        if (f.name == field) return at;
        DictFileDef one;
        one.fields = {f};
        // The copy drops its offset so that the measure is of this field alone, wherever it lies
        // in the record.
        one.fields[0].offset = -1;
        at += data::recordSizeOf(one);
    }
    // createKeyed adds 1 to the result, so a key on an unknown field is written with position 0,
    // and with length 0 from sizeOf.
    return -1;
}

int sizeOf(const DictFileDef& file, const std::string& field) {
    for (const DictFieldDef& f : file.fields)
        if (f.name == field) return f.size;
    return 0;
}

// A keyed file with one segment per key of the definition.
void createKeyed(const fs::path& path, const DictFileDef& file) {
    // A header of 16 bytes, then 16 for each key; bytes not set below stay zero. ORDERS, with its
    // one key, takes 32 bytes, and the segment at byte 16 holds position 1 and length 6.
    std::vector<std::uint8_t> spec(16 + 16 * file.segments.size(), 0);
    // A record size given in the definition wins over the one worked out from the fields.
    putLe16(spec.data(), static_cast<std::uint16_t>(file.recSize ? file.recSize : data::recordSizeOf(file)));
    putLe16(spec.data() + 2, 4096);
    putLe16(spec.data() + 4, static_cast<std::uint16_t>(file.segments.size()));
    for (std::size_t i = 0; i < file.segments.size(); ++i) {
        std::uint8_t* seg = spec.data() + 16 + 16 * i;
        // Positions count from 1 here, offsets from 0.
        putLe16(seg, static_cast<std::uint16_t>(offsetOf(file, file.segments[i].field) + 1));
        putLe16(seg + 2, static_cast<std::uint16_t>(sizeOf(file, file.segments[i].field)));
        if (!file.segments[i].unique) putLe16(seg + 4, 1);  // duplicates allowed
    }
    // On the server the fields are the table's columns, as qvdictbuild makes them.
    if (onServerBackEnd()) {
        const std::string block = data::keyed::fieldBlock(data::keyedFieldColumns(file));
        spec.insert(spec.end(), block.begin(), block.end());
    }
    data::keyed::PositionBlock pos{};
    data::keyed::ClientId client{};
    // Taken only now, so that the length covers the field block when one was appended.
    std::uint32_t len = static_cast<std::uint32_t>(spec.size());
    // Zero-filled, so a path of up to 254 bytes is still followed by a zero.
    std::array<char, 255> key{};
    const std::string p = path.string();
    std::copy(p.begin(), p.end(), key.begin());
    // A failed ASSERT leaves only this function: the test is marked failed, but describe goes on
    // to its next file.
    ASSERT_EQ(data::keyed::recordManagerCall(data::keyed::op::Create, pos, spec.data(), len, key.data(), 255,
                                             data::keyed::create_mode::Overwrite, client),
              0)
        << p;
}

void createTable(const fs::path& path, const DictFileDef& file) {
    namespace xb = data::xbase;
    xb::CODE4* c4 = xb::code4init();
    ASSERT_NE(c4, nullptr);
    xb::code4safety(c4, 0);
    std::vector<xb::FIELD4INFO> cols;
    // The dictionary's type A is C in a table; other types keep their letter. CLINAME becomes a C
    // column of 20.
    for (const DictFieldDef& f : file.fields) cols.push_back({f.name, f.type == 'A' ? 'C' : f.type, f.size, f.dec});
    std::vector<xb::TAG4INFO> tags;
    // The tag takes the key's name, and its expression is simply the field's name.
    for (const auto& s : file.segments) tags.push_back({s.keyName, s.field, "", s.unique ? xb::r4unique : 0, 0});
    // On the server back end the installation's tables are the server's.
    xb::DATA4* d = xb::serverTables() ? xb::d4createServer(c4, path.string(), cols, tags)
                                      : xb::d4create(c4, path.string(), cols, tags);
    ASSERT_NE(d, nullptr) << path << " " << xb::code4errorCause(c4);
    xb::d4close(d);
    xb::code4initUndo(c4);
}

}  // namespace

Installation::Installation(const std::vector<std::string>& settingsLines) {
    std::string ini = "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\nDfltCompanyCode=B01\r\n";
    const std::string server = joinServerBackEnd(dir().string());
    if (!server.empty()) ini += "Data Server=MariaDB\r\n";
    for (const auto& l : settingsLines) ini += l + "\r\n";
    ini += server;
    tmp_.write("QELPRO7.INI", ini);
}

// This body runs before tmp_ is destroyed, so the directory still exists while the server is left.
Installation::~Installation() { leaveServerBackEnd(); }

// recType decides what describe creates from these: B gives CUSTOMER.B01 and ORDERS.B01, C gives
// CLIENTS.DBF.
data::DictionaryContent Installation::exampleFiles() {
    data::DictionaryContent c;
    DictFileDef cust;
    cust.buffName = "CUST";
    cust.fileName = "CUSTOMER";
    cust.compCode = "B01";
    cust.recType = 'B';
    cust.fields = {{.name = "CUSTNO", .type = 'A', .size = 8},
                   {.name = "CUSTNAME", .type = 'A', .size = 30},
                   {.name = "CUSTMEMO", .type = 'M', .size = 12, .hType = ' '}};
    cust.segments = {{.keyName = "CUSTKEY", .keyNum = 1, .field = "CUSTNO", .unique = true}};
    c.files.push_back(cust);

    DictFileDef ord;
    ord.buffName = "ORD";
    ord.fileName = "ORDERS";
    ord.compCode = "B01";
    ord.recType = 'B';
    ord.fields = {{.name = "ORDNO", .type = 'A', .size = 6}, {.name = "ORDCUST", .type = 'A', .size = 8}};
    ord.segments = {{.keyName = "ORDKEY", .keyNum = 1, .field = "ORDNO", .unique = true}};
    c.files.push_back(ord);

    DictFileDef cli;
    cli.buffName = "CLI";
    cli.fileName = "CLIENTS";
    cli.compCode = "C  ";
    cli.recType = 'C';
    cli.fields = {{.name = "CLINO", .type = 'A', .size = 4}, {.name = "CLINAME", .type = 'A', .size = 20}};
    cli.segments = {{.keyName = "CLIKEY", .keyNum = 1, .field = "CLINO", .unique = true}};
    c.files.push_back(cli);
    return c;
}

void Installation::describe(const data::DictionaryContent& content) {
    // Built first; if it fails, no data file is created.
    const auto built = data::buildDictionary(path("DICT"), content);
    ASSERT_TRUE(built.ok()) << built.error();
    for (const DictFileDef& f : content.files) {
        const fs::path where = f.location.empty() ? dir() : path(f.location);
        fs::create_directories(where);
        // A file of another recType is entered in the dictionary but gets no data file.
        if (f.recType == 'B')
            createKeyed(where / (f.fileName + ".B01"), f);
        else if (f.recType == 'C')
            createTable(where / (f.fileName + ".DBF"), f);
    }
}

std::map<std::string, std::string> Installation::environment() const {
    return {{"XDG_CONFIG_HOME", (dir() / ".config").string()}, {"HOME", dir().string()}};
}

ProcessOptions Installation::processOptions() const {
    ProcessOptions o;
    o.workDir = dir();
    for (const auto& [k, v] : environment()) o.env.emplace(k, v);
    return o;
}

std::string Installation::settings() const { return tmp_.read("QELPRO7.INI"); }

void Installation::setSettings(const std::string& text) const { tmp_.write("QELPRO7.INI", text); }

ProcessResult Installation::compile(const std::string& name, const std::string& source,
                                    const std::vector<std::string>& extra) const {
    tmp_.write(name + ".SRC", source);
    // With no dictionary yet, an empty one is built, which creates no data files. describe is not
    // const, hence the cast.
    if (!fs::exists(path("DICT"))) const_cast<Installation*>(this)->describe({});
    std::vector<std::string> argv{QVCOMPILE_EXE};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Asked again because describe reports failure only to the test and returns; DICT may still be
    // absent, and then --dict is left out.
    if (fs::exists(path("DICT"))) {
        argv.push_back("--dict");
        argv.push_back("DICT");
    }
    argv.push_back(name + ".SRC");
    ProcessOptions o;
    o.workDir = dir();
    o.env = environment();
    return runProcess(argv, o);
}

ProcessResult Installation::run(const std::string& runFile, const std::vector<std::string>& extra,
                                const ProcessOptions& options) const {
    std::vector<std::string> argv{QV7RUNTIME_EXE, "--batch"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(dir().string());
    argv.push_back("/runprg:" + runFile);
    ProcessOptions o = options;
    if (o.workDir.empty()) o.workDir = dir();
    // emplace keeps an existing entry, so a HOME set in the caller's options wins over the
    // installation's.
    for (const auto& [k, v] : environment()) o.env.emplace(k, v);
    return runProcess(argv, o);
}

ProcessResult Installation::compileAndRun(const std::string& name, const std::string& source) const {
    ProcessResult compiled = compile(name, source);
    if (compiled.exitCode != 0) {
        // The compiler's exit code is passed on, so callers need only one check for both steps.
        compiled.err = "compile failed: " + compiled.err + compiled.out;
        return compiled;
    }
    return run(name + ".RUN");
}

std::vector<std::string> Installation::logLines(const std::string& logName) const {
    std::vector<std::string> lines;
    std::istringstream in(tmp_.read(logName));
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.find(" PrgLineNum: ") != std::string::npos) continue;
        const auto first = line.find_first_not_of(' ');
        // Lines with nothing but blanks are dropped, so they can't be checked for through this.
        if (first != std::string::npos) lines.push_back(line.substr(first));
    }
    return lines;
}

// A blank is kept only after a non-blank, so leading ones vanish and a trailing run leaves one
// blank.
std::string squeezed(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ' || (!r.empty() && r.back() != ' ')) r += c;
    while (!r.empty() && r.front() == ' ') r.erase(0, 1);
    return r;
}

std::vector<std::string> strayStamps(const std::filesystem::path& dir) {
    const std::string tail = "-checked";
    std::vector<std::string> stray;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const auto at = name.find(tail);
        if (at == std::string::npos) continue;
        // CLIENTS.DBF-checked passes while CLIENTS.DBF exists; a name that goes on after the tail
        // is stray in any case.
        if (at + tail.size() != name.size() || !std::filesystem::exists(dir / name.substr(0, at))) stray.push_back(name);
    }
    // Directory order is unspecified; sorting makes the result comparable.
    std::sort(stray.begin(), stray.end());
    return stray;
}

pid_t Installation::spawn(const std::vector<std::string>& args) const {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const auto& [k, v] : environment()) envStrings.push_back(k + "=" + v);
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv, envp;
    // The pointers lead into argStrings and envStrings, so both must be complete before this and
    // unchanged until the spawn; a growing vector would move its strings.
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of directory takes place in the child; the test process stays where it is.
    posix_spawn_file_actions_addchdir_np(&actions, dir().c_str());
    pid_t pid = -1;
    // Failure comes back as a non-zero return value, and pid can't be relied on then, so it is set
    // to -1 again.
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace qv::test
