/*
 * Hands a filter index from host to caller once: taking it atomically resets it to 0.
 */
#include "platform/file_dialog_filter.h"

#include <atomic>

namespace qv::platform {
namespace {
std::atomic<int> chosen{0};
}

void noteChosenFilter(int index) { chosen = index; }

int takeChosenFilter() { return chosen.exchange(0); }

}  // namespace qv::platform
