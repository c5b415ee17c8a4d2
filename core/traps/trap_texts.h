#pragma once
// The program stack's own texts, exactly as the run time shows them.

#include <string_view>

namespace qv::core::texts {

inline constexpr std::string_view StackPushErrorText =
    "Internal stack error. Please close and restart the application to avoid further errors. "
    "Error code: too many pushes ";
inline constexpr std::string_view StackPushErrorCaption = "Unit3 stack push error";

}  // namespace qv::core::texts
