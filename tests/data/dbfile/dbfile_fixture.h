/*
 * Gives each database-file test a fresh temporary tree with a dictionary, keyed files and a
 * working TBtrv, and takes it down in a fixed order afterwards. SetUp builds the files first, then
 * opens the dictionary, and last makes the message table that uses it. Tests then call
 * loadProgram, which keeps the run image and the program in the fixture and makes the newest
 * program the current one. Message boxes and sleeps go to the recording host, where tests can
 * count them.
 */
#pragma once
// A data directory described by the fixture dictionary, a database-file object over it and
// a loaded program with the CUST buffer's fields.

#include "core/errors/error_report.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/dbfile/btrv.h"
#include "data/dictionary/btrv_memo_record.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/errmsg_table.h"
#include "tests/data/dictionary/fixture_dictionary.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace qv::test {

// Creates a keyed file with one unique string key.
inline void createKeyedFile(const std::filesystem::path& path, std::uint16_t recLen, std::uint16_t keyOffset,
                            std::uint16_t keyLen) {
    std::array<std::uint8_t, 32> spec{};
    data::putLe16(spec.data(), recLen);
    data::putLe16(spec.data() + 2, 4096);
    data::putLe16(spec.data() + 4, 1);
    // Key positions count from 1, so offset 0 is stored as 1. Bytes of the spec not set here stay
    // zero.
    data::putLe16(spec.data() + 16, static_cast<std::uint16_t>(keyOffset + 1));
    data::putLe16(spec.data() + 18, keyLen);
    data::keyed::PositionBlock pos{};
    data::keyed::ClientId client{};
    std::uint32_t len = spec.size();
    std::array<char, 255> key{};
    const std::string p = path.string();
    // The zeroed buffer supplies the closing zero, so the path may have at most 254 characters.
    std::copy(p.begin(), p.end(), key.begin());
    // A failed ASSERT leaves only this function; the caller carries on with its next step.
    ASSERT_EQ(data::keyed::recordManagerCall(data::keyed::op::Create, pos, spec.data(), len, key.data(), 255,
                                             data::keyed::create_mode::Overwrite, client),
              0)
        << p;
}

class DbFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root.path() / "data" / "DATA");
        std::filesystem::create_directories(root.path() / "abs");
        auto content = fixtureContent();
        data::DictFileDef abs;
        abs.buffName = "ABSF";
        abs.fileName = "ABSFILE";
        abs.compCode = "B01";
        abs.recType = 'B';
        // An absolute location, so this file is found without DfltPath.
        abs.location = (root.path() / "abs").string();
        data::DictFieldDef key;
        key.name = "ABSKEY";
        key.size = 10;
        abs.fields = {key};
        content.files.push_back(abs);
        auto built = data::buildDictionary(root.path() / "dict", content, oddColumnNames());
        ASSERT_TRUE(built.ok()) << built.error();
        // The extension is the file type 'B' followed by company code 01.
        createKeyedFile(root.path() / "data" / "DATA" / "CUSTOMER.B01", 50, 0, 8);
        createKeyedFile(root.path() / "data" / "NOTES.B01", 16, 0, 4);
        createKeyedFile(root.path() / "abs" / "ABSFILE.B01", 10, 0, 10);

        data::DataDictPath = (root.path() / "dict").string() + "/";
        data::TBtrvSettings settings;
        settings.DfltPath = (root.path() / "data").string() + "/";
        settings.CompanyCode = "01";
        btrv = std::make_unique<data::TBtrv>(settings);
        std::string missing;
        ASSERT_TRUE(data::OpenDictFiles(btrv->dictionary(), missing)) << missing;
        messages = std::make_unique<data::ErrmsgMessageTable>(btrv->dictionary());
        core::setMessageTable(messages.get());
    }
    void TearDown() override {
        btrv->CloseAll();
        // Cleared before the programs are destroyed, so the global does not point at a freed one.
        // The dictionary is closed before btrv goes, because it is reached through btrv.
        core::PrgData = nullptr;
        programs.clear();
        core::setMessageTable(nullptr);
        data::CloseDictFiles(btrv->dictionary());
        btrv.reset();
    }

    // A program with the CUST buffer's two alpha fields.
    core::TPrgData& loadProgram(bool winPrg = true) {
        RunFileBuilder b(winPrg ? Style::Windows : Style::Old);
        b.buffer("CUST");
        custNo = b.fileField("CUSTNO", 'A', 8, "CUST", 0);
        custName = b.fileField("CUSTNAME", 'A', 30, "CUST", 8);
        lines = b.constAlpha("LINES");
        // The program is given a span over the image, so the image has to live in the fixture for
        // as long as the program does.
        images.push_back(b.build());
        programs.push_back(std::make_unique<core::TPrgData>(std::span<const std::uint8_t>(images.back()), "TEST.RUN",
                                                             winPrg, nullptr));
        EXPECT_TRUE(programs.back()->ProgramFound);
        core::PrgData = programs.back().get();
        return *programs.back();
    }

    data::OpenRequest named(std::string name) {
        data::OpenRequest r;
        r.fileName = std::move(name);
        return r;
    }

    TempDir root;
    RecordingHost host;
    platform::ScopedHost scoped{host};
    std::unique_ptr<data::TBtrv> btrv;
    std::unique_ptr<data::ErrmsgMessageTable> messages;
    // Declared before programs, so it is destroyed after them. The room for 16 images keeps the
    // outer vector from reallocating up to that number.
    std::vector<std::vector<std::uint8_t>> images = reserved();
    static std::vector<std::vector<std::uint8_t>> reserved() {
        std::vector<std::vector<std::uint8_t>> v;
        v.reserve(16);
        return v;
    }
    std::vector<std::unique_ptr<core::TPrgData>> programs;
    std::int32_t custNo = 0, custName = 0, lines = 0;
};

}  // namespace qv::test
