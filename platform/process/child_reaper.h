#pragma once
// Collects the watched children that have ended, on a thread of its own: for a process with
// no event loop whose programs start others and never wait for them (they would stay zombies
// until it ends).

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv::platform {

class ChildReaper {
public:
    ChildReaper() = default;
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    // Starts the collecting once; later calls do nothing.
    void start();

private:
    std::mutex m_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace qv::platform
