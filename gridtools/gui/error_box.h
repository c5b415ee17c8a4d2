#pragma once
#include <string>

namespace qv::ui::grid {
// "<class> error raised, with message : <text>" (UTF-8 in, shown through the host).
std::string errorRaisedText(const std::string& errorClass, const std::string& message);
void showErrorRaised(const std::string& errorClass, const std::string& message, const std::string& caption);
void showInfo(const std::string& text, const std::string& caption);
}  // namespace qv::ui::grid
