// Wave files and the wait cursor of the windowed run time.
#include "platform/qt/qt_sound.h"
#include "tests/platform/qt/qt_app.h"
#include "tests/support/temp_dir.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace platform;

std::string silence() {
    const std::uint32_t samples = 400;   // 50 ms at 8 kHz, 8-bit mono
    auto le = [](std::string& s, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    std::string w = "RIFF";
    le(w, 36 + samples, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, 1, 2);
    le(w, 1, 2);
    le(w, 8000, 4);
    le(w, 8000, 4);
    le(w, 1, 2);
    le(w, 8, 2);
    w += "data";
    le(w, samples, 4);
    w.append(samples, '\x80');
    return w;
}

TEST(QtSound, FilesThatCannotPlayAreRefusedAndAWaveEndsItsWait) {
    qtApp();
    TempDir dir;
    EXPECT_FALSE(playWaveFile((dir.path() / "missing.wav").string()));
    EXPECT_FALSE(playWaveFile(dir.write("noise.wav", "not a wave file").string()));
    // Played to its end where there is a sound device, refused at once where there is none:
    // either way the call comes back.
    (void)playWaveFile(dir.write("silence.wav", silence()).string());
}

TEST(QtSound, WaitCursorOnAndOffOnce) {
    qtApp();
    setApplicationWaitCursor(true);
    setApplicationWaitCursor(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    setApplicationWaitCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one restore for the one override";
    setApplicationWaitCursor(false);
}

}  // namespace
}  // namespace qv::test
