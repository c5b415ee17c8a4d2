#include "platform/paths/path_resolver.h"

namespace qv::platform {

PathResolver::PathResolver(PathSettings settings) : settings_(std::move(settings)) {}

Result<std::filesystem::path> PathResolver::resolve(std::string_view windowsName) const {
    return resolveImpl(windowsName, nullptr);
}

Result<std::filesystem::path> PathResolver::resolveWithin(std::string_view windowsName,
                                                          const std::vector<std::filesystem::path>& roots) const {
    return resolveImpl(windowsName, &roots);
}

Result<std::filesystem::path> PathResolver::resolveImpl(std::string_view, const std::vector<std::filesystem::path>*) const {
    return fail("not yet");
}

}  // namespace qv::platform
