#pragma once
// A run time's world on disk for start-up tests: an executable directory, a data directory,
// a stand-in system directory and a registry file, with a recording host installed.

#include "core/cipher/cipher_phrases.h"
#include "core/startup/startup_plan.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::test {

class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() : scoped_(host) {
        std::filesystem::create_directories(root.path() / "exe");
        std::filesystem::create_directories(root.path() / "data");
        std::filesystem::create_directories(root.path() / "sys");
        std::filesystem::create_directories(root.path() / "cwd");
    }
    ~StartUpTest() override { core::setCipherPhrases(core::CipherPhrases{}); }

    std::filesystem::path dir(std::string_view name) const { return root.path() / name; }

    core::StartUpInput input(std::vector<std::string> args = {}) const {
        core::StartUpInput in;
        in.args = std::move(args);
        in.exeDir = dir("exe");
        in.exeName = "qv7runtime";
        in.currentDir = dir("cwd");
        in.systemDir = dir("sys");
        in.registryFile = dir("registry.ini");
        in.userName = "jdoe";
        in.computerName = "BOX1";
        return in;
    }

    core::StartUpOutcome run(core::StartUpInput in) {
        settings = core::RunTimeSettings{};
        core::StartUpPlan plan(std::move(in), settings, pieces);
        return plan.run();
    }

    // Every text the user was shown.
    std::string shownText() const {
        std::string all;
        for (const auto& b : host.boxes) all += b.caption + "\n" + b.text + "\n";
        return all;
    }

    TempDir root;
    RecordingHost host;
    core::RunTimeSettings settings;
    core::StartUpPieces pieces;

private:
    platform::ScopedHost scoped_;
};

}  // namespace qv::test
