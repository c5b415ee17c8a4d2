/*
 * Sets up real keyed files and the objects that compiled programs need to work on them, and takes
 * it all down again. SetUp makes the files first, then the database object, then the message
 * table, dictionary and table fields that depend on it and are hooked into globals and the
 * compiler. A test then compiles and runs source lines, as often as it likes, against that one
 * state. Files are created and read back below the database object, so results on disk are checked
 * independently of it.
 */
#include "file_program_fixture.h"

#include "core/errors/error_report.h"
#include "library/compiledict/dictionary_for_compiler.h"
#include "core/program/run_time_globals.h"
#include "data/dictionary/btrv_memo_record.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"
#include "library/filecmds/file_commands.h"
#include "language/values/external_fields.h"
#include "tests/data/dictionary/fixture_dictionary.h"
#include "tests/support/keyed_client.h"

namespace qv::test {

void createKeyed(const std::filesystem::path& path, std::uint16_t recLen, const std::vector<KeyDef>& keys) {
    // A header of 16 bytes is followed by 16 for each key, so two keys take 48.
    std::vector<std::uint8_t> spec(16 + 16 * keys.size());
    data::putLe16(spec.data(), recLen);
    data::putLe16(spec.data() + 2, 4096);
    data::putLe16(spec.data() + 4, static_cast<std::uint16_t>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::uint8_t* k = spec.data() + 16 + 16 * i;
        // Offsets count from zero, but the engine counts key positions from one: offset 8 is
        // stored as 9.
        data::putLe16(k, static_cast<std::uint16_t>(keys[i].offset + 1));
        data::putLe16(k + 2, keys[i].length);
        data::putLe16(k + 4, static_cast<std::uint16_t>((keys[i].dups ? 1 : 0) | 2));
    }
    data::keyed::PositionBlock pos{};
    data::keyed::ClientId client{};
    std::uint32_t len = static_cast<std::uint32_t>(spec.size());
    std::array<char, 255> key{};
    const std::string p = path.string();
    std::copy(p.begin(), p.end(), key.begin());
    ASSERT_EQ(data::keyed::recordManagerCall(data::keyed::op::Create, pos, spec.data(), len, key.data(), 255,
                                             data::keyed::create_mode::Overwrite, client),
              0);
}

std::vector<std::string> keyedRecords(const std::filesystem::path& path) {
    KeyedClient reader(path, 0x7E);
    auto out = reader.records();
    // Padding of zeros and blanks is cut so that tests compare only the text; a record of nothing
    // but padding stays in the list as an empty string.
    for (auto& r : out)
        while (!r.empty() && (r.back() == 0 || r.back() == ' ')) r.pop_back();
    return out;
}

data::DictionaryContent FileProgram::content() const { return fixtureContent(); }

void FileProgram::SetUp() {
    CompiledProgram::SetUp();
    compareDecodedRuns_ = false;   // clocks, random numbers and files move between runs
    data::registerFileCommands(core::dispatch());
    std::filesystem::create_directories(dataDir() / "DATA");
    auto built = data::buildDictionary(root.path() / "dict", content(), oddColumnNames());
    ASSERT_TRUE(built.ok()) << built.error();
    // The number is a unique key of 8 bytes and the name, 30 bytes from offset 8, allows
    // duplicates. The DATA directory must already exist.
    createKeyed(customerFile(), 64, {{0, 8, false}, {8, 30, true}});
    data::DataDictPath = (root.path() / "dict").string() + "/";
    data::TBtrvSettings settings;
    settings.DfltPath = dataDir().string() + "/";
    settings.NumRetries = 2;
    settings.TimeBtwnRetry = 1;
    adjust(settings);
    btrv = std::make_unique<data::TBtrv>(settings);
    data::Btrv = btrv.get();
    std::string missing;
    ASSERT_TRUE(data::OpenDictFiles(btrv->dictionary(), missing)) << missing;
    messageTable = std::make_unique<data::ErrmsgMessageTable>(btrv->dictionary());
    core::setMessageTable(messageTable.get());
    dict = std::make_unique<data::DictionaryForCompiler>(btrv->dictionary());
    compiler_.setDictionary(dict.get());
    tableFields = std::make_unique<data::TableFields>(*btrv, nullptr);
    lang::setExternalFields(tableFields.get());
}

void FileProgram::TearDown() {
    core::PrgData = prg_.get();
    // SetUp can stop at a failed assertion before btrv is made, and TearDown still runs.
    if (btrv) btrv->CloseAll();
    lang::setExternalFields(nullptr);
    compiler_.setDictionary(nullptr);
    core::setMessageTable(nullptr);
    if (btrv) data::CloseDictFiles(btrv->dictionary());
    data::Btrv = nullptr;
    CompiledProgram::TearDown();
    // Released after the base class has finished, when the global and the compiler no longer refer
    // to it or to what was built on it.
    btrv.reset();
}

// A compile error ends only this function, so the checks after the call still run.
void FileProgram::run(const std::vector<std::string>& lines) {
    ASSERT_TRUE(compile(lines)) << ::testing::PrintToString(messages());
    core::setErrorSubject(prg_.get());
    runFrom("START");
    core::setErrorSubject(nullptr);
}

}  // namespace qv::test
