/*
 * Every test gets its own dictionary, built in a temporary directory and opened through a fresh
 * CODE4 and TCBMgr. DataDictPath has to be set before OpenDictFiles, which is given no path.
 * TearDown goes backwards: the tables close, the manager goes, and its CODE4 is undone last.
 */
#pragma once
// Opens the fixture dictionary (odd column names) for a test.

#include "data/dictionary/cb_mgr.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "fixture_dictionary.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

class OpenDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        auto built = data::buildDictionary(dir.path(), fixtureContent(), oddColumnNames());
        ASSERT_TRUE(built.ok()) << built.error();
        c4 = data::xbase::code4init();
        cb = std::make_unique<data::TCBMgr>(c4);
        data::DataDictPath = dir.path().string() + "/";
        std::string missing;
        ASSERT_TRUE(data::OpenDictFiles(*cb, missing)) << missing;
    }
    void TearDown() override {
        data::CloseDictFiles(*cb);
        cb.reset();
        data::xbase::code4initUndo(c4);
        // A global, so a value set by one test would reach the next.
        data::UseFileMgr = false;
    }

    TempDir dir;
    RecordingHost host;
    platform::ScopedHost scoped{host};
    data::xbase::CODE4* c4 = nullptr;
    std::unique_ptr<data::TCBMgr> cb;
};

}  // namespace qv::test
