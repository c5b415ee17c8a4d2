#pragma once
// What the running and chaining commands ask of the world around the run time: sounds, the
// wait cursor, opening documents. The windowed run time installs its own sound player and
// cursor; the default ones play no sound (the commands beep instead), keep the cursor state,
// and open documents with xdg-open.

#include <string>
#include <vector>

namespace qv::core {

class ChainServices {
public:
    virtual ~ChainServices() = default;
    virtual void beep();
    // Plays an existing wave file to its end; false when it could not be played.
    virtual bool playWave(const std::string& hostPath);
    virtual void setWaitCursor(bool wait) { waitCursor = wait; }
    // Starts a program (argv[0] a host path) or opens a document; false when it did not start.
    virtual bool startFile(const std::string& hostPath, const std::vector<std::string>& arguments,
                           const std::string& workingDirectory);
    bool waitCursor = false;
};

ChainServices& chainServices();
void setChainServices(ChainServices* services);   // nullptr: the default ones

}  // namespace qv::core
