/*
 * Puts error and information texts into message boxes of the host, converting them from UTF-8 to
 * code page 1252 on the way.
 */
#include "gridtools/gui/error_box.h"

#include "platform/codepage/codepage.h"
#include "platform/host.h"

namespace qv::ui::grid {

std::string errorRaisedText(const std::string& errorClass, const std::string& message) {
    return errorClass + " error raised, with message : " + message;
}

void showErrorRaised(const std::string& errorClass, const std::string& message, const std::string& caption) {
    // Only the message text is converted; the caption reaches the host just as the caller gave it.
    platform::host().showMessage({caption, platform::utf8ToCp1252(errorRaisedText(errorClass, message)),
                                  platform::MsgButtons::Ok, platform::MsgIcon::Error});
}

void showInfo(const std::string& text, const std::string& caption) {
    platform::host().showMessage({caption, platform::utf8ToCp1252(text), platform::MsgButtons::Ok, platform::MsgIcon::Information});
}

}  // namespace qv::ui::grid
