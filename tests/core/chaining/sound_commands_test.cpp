// BELL, SOUND, PLAYWAV and CURSOR as a program runs them: which files reach the sound player,
// and what is heard when a file is missing or cannot be played.
#include "core/chaining/chain_commands.h"
#include "core/chaining/chain_services.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

using test::Ops;

// Records what it is asked to play; beeps go to the host.
struct RecordingSounds final : ChainServices {
    bool playWave(const std::string& hostPath) override {
        played.push_back(hostPath);
        return plays;
    }
    void setWaitCursor(bool wait) override { cursors.push_back(wait); }
    std::vector<std::string> played;
    std::vector<bool> cursors;
    bool plays = true;
};

class SoundCommands : public ::testing::Test {
protected:
    SoundCommands() {
        saved_ = runTimeSettings();
        runTimeSettings().DfltPath = dir.path().string() + "/";
        registerChainCommands(dispatch());
        setChainServices(&sounds);
        dir.write("CHIME.WAV", "RIFF");
        dir.write("door.wav", "RIFF");
    }
    ~SoundCommands() override {
        setChainServices(nullptr);
        PrgData = nullptr;
        runTimeSettings() = saved_;
    }
    // Runs the commands as an old-style program.
    void run(const std::function<void(test::RunFileBuilder&)>& body) {
        test::RunFileBuilder b(test::Style::Old);
        body(b);
        b.command(87, Ops().zeros(5));
        prg = std::make_unique<TPrgData>(b.build(), "SOUNDS.RUN", false, nullptr);
        PrgData = prg.get();
        ExeRunPrg();
    }
    static void sound(test::RunFileBuilder& b, const std::string& file) {
        b.command(153, Ops().zeros(15).ref('C', b.constAlpha(file)));
    }
    static void playWav(test::RunFileBuilder& b, const std::string& name) {
        b.command(181, Ops().ref('C', b.constAlpha(name)));
    }
    std::string at(const std::string& name) const { return (dir.path() / name).string(); }

    test::TempDir dir;
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    RecordingSounds sounds;
    ScopedDispatch tables;
    RunTimeSettings saved_;
    std::unique_ptr<TPrgData> prg;
};

TEST_F(SoundCommands, FilesReachThePlayerByTheirRules) {
    run([](test::RunFileBuilder& b) {
        sound(b, "CHIME.WAV");
        playWav(b, "chime");        // upper case, ".WAV" added
        playWav(b, "CHIME.WAV");    // kept as it is
        playWav(b, "door");         // found on disk in any case
        sound(b, "MISSING.WAV");    // nothing: no default sound
        playWav(b, "missing");
    });
    EXPECT_EQ(sounds.played, (std::vector<std::string>{at("CHIME.WAV"), at("CHIME.WAV"), at("CHIME.WAV"), at("door.wav")}));
    EXPECT_TRUE(host.beeps.empty()) << "a missing file is not replaced by another sound";
    EXPECT_TRUE(host.boxes.empty()) << (host.boxes.empty() ? "" : host.boxes[0].text);
}

TEST_F(SoundCommands, WithoutASoundDeviceAFileGivesABeepAndBellAlwaysDoes) {
    sounds.plays = false;
    run([](test::RunFileBuilder& b) {
        sound(b, "CHIME.WAV");
        b.command(4, Ops());
        sound(b, "MISSING.WAV");
    });
    EXPECT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(host.beeps.size(), 2u);
}

TEST_F(SoundCommands, CursorWaitAndBack) {
    run([](test::RunFileBuilder& b) {
        b.command(3, Ops().zeros(11).flag('Y').zeros(1));
        b.command(3, Ops().zeros(11).flag('N').zeros(1));
    });
    EXPECT_EQ(sounds.cursors, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace qv::core
