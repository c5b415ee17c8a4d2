/*
 * Polls for ended watched children every 250 ms on one background thread, and once more after the
 * destructor has joined it.
 */
#include "platform/process/child_reaper.h"

#include "platform/process/process.h"

#include <chrono>

namespace qv::platform {

ChildReaper::~ChildReaper() {
    {
        std::lock_guard lock(m_);
        // Set under the mutex so the thread cannot miss the wake-up between testing stop_ and
        // sleeping.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    reapEndedChildren();
}

void ChildReaper::start() {
    std::lock_guard lock(m_);
    if (thread_.joinable() || stop_) return;
    thread_ = std::thread([this] {
        std::unique_lock lock(m_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; })) reapEndedChildren();
    });
}

}  // namespace qv::platform
