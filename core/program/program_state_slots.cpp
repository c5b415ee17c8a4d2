/*
 * Gives each C++ type a small index on first request and returns the same index afterwards, under
 * a lock.
 */
#include "core/program/prg_data.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace qv::core {

std::size_t programStateSlot(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, std::size_t> slots;
    const std::lock_guard<std::mutex> lock(mutex);
    // The size is read before the insertion, so the first type gets 0 and the second 1.
    return slots.try_emplace(std::type_index(type), slots.size()).first->second;
}

}  // namespace qv::core
