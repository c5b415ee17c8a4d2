#include "platform/process/process.h"

namespace qv::platform {

Result<pid_t> spawnProcess(const ProcessRequest&) { return fail("not yet"); }
Result<std::optional<ExitStatus>> pollProcess(pid_t) { return fail("not yet"); }
Result<ExitStatus> waitProcess(pid_t) { return fail("not yet"); }
Result<std::optional<ExitStatus>> waitProcessFor(pid_t, std::chrono::milliseconds) { return fail("not yet"); }
Result<void> killProcess(pid_t, int) { return fail("not yet"); }

}  // namespace qv::platform
