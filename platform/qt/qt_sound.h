#pragma once
// Wave files and the wait cursor of the windowed run time.

#include <string>

namespace qv::platform {

// Plays a wave file to its end; false when it could not be played (no sound device, not a
// sound, no application). The wait is bounded, so a sound system that never answers cannot
// hold the program.
bool playWaveFile(const std::string& hostPath);
// The hourglass over the application's windows, or the normal cursor.
void setApplicationWaitCursor(bool wait);

}  // namespace qv::platform
