/*
 * Gives the program tests a loaded TPrgData: load builds one and keeps it in prg, and text reads a
 * field's value through the address space. The extra-slot step AutoAddFlds is a global, set to 4
 * before each test and to 1000 after it.
 */
#pragma once
// Loads a builder-made program with a recording host; small extra-slot steps keep it quick.

#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv::core::test_program {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { AutoAddFlds = 4; }
    void TearDown() override {
        prg.reset();
        AutoAddFlds = 1000;
    }
    TPrgData& load(const test::RunFileBuilder& b, bool win = true) {
        prg = std::make_unique<TPrgData>(b.build(), "TEST.RUN", win, nullptr);
        EXPECT_TRUE(prg->ProgramFound) << (host.boxes.empty() ? "" : host.boxes.back().text);
        return *prg;
    }
    std::string text(const TGetFldInfo& i) {
        auto b = addressSpace().bytes(i.loc, static_cast<std::size_t>(i.isize));
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }

    // Declared before scoped and prg, so it outlives both.
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    std::unique_ptr<TPrgData> prg;
};

}  // namespace qv::core::test_program
