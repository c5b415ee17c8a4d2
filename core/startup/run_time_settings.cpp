/*
 * Holds the process's one settings object, built on first use.
 */
#include "core/startup/run_time_settings.h"

namespace qv::core {

RunTimeSettings& runTimeSettings() {
    static RunTimeSettings settings;
    return settings;
}

}  // namespace qv::core
