// The functions that act on windows and the desktop: screen
// sizes, the active window's place in the window order, self-closing messages and the
// task-bar buttons.

#include "library/functions/system/window_functions.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/host.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

namespace qv::lang {
namespace {

std::string upperTrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// 305 GET_WINSCRN_RES: W or H (empty: W), D for the screen or F for a full-screen window's
// client area (empty: D); 0 for any other pair or without a screen.
void rf_get_winscrn_res(TFuncOps& fo) {
    clearNumFld();
    std::string side = upperTrimmed(opText(fo, 1));
    std::string area = upperTrimmed(opText(fo, 2));
    if (side.empty()) side = "W";
    if (area.empty()) area = "D";
    std::int32_t value = 0;
    if ((side == "W" || side == "H") && (area == "D" || area == "F")) {
        if (const auto size = platform::host().screenSize(area == "F"))
            value = side == "W" ? size->width : size->height;
    }
    SaveRec(value, fo.RecvFld);
}

// 306 HIDEAPPBTN, 307 SHOWAPPBTN: the run time's windows leave the task bar or come back
// (asked of the window manager; the answer is True either way).
template <bool off>
void rf_AppBtn(TFuncOps& fo) {
    clearNumFld();
    (void)platform::host().keepOffTaskbar(off);
    SaveLogical(true, fo.RecvFld);
}

// 308, 309: the desktop's own task bar belongs to its window manager here; the calls succeed
// and change nothing.
void rf_true(TFuncOps& fo) {
    clearNumFld();
    SaveLogical(true, fo.RecvFld);
}

// 310 MSGAUTO: closes by itself after the seconds given (at most 30; none below one).
void rf_MsgAuto(TFuncOps& fo) {
    clearNumFld();
    platform::MessageBoxRequest box;
    box.text = trimmedRight(opText(fo, 1));
    box.caption = trimmedRight(opText(fo, 3));
    box.topmost = true;
    const std::int32_t seconds = opInt(fo, 2);
    const auto delay = seconds < 1 ? std::chrono::milliseconds(0) : std::chrono::milliseconds(std::min(seconds, 30) * 1000);
    platform::host().showAutoClosingMessage(box, delay);
    SaveLogical(true, fo.RecvFld);
}

// 320 SETWINDOWPOS: the four places in exact case; anything else moves nothing.
void rf_SetWindowPos(TFuncOps& fo) {
    clearNumFld();
    const std::string place = trimmedRight(opText(fo, 1));
    using P = platform::Host::WindowPlace;
    bool ok = false;
    if (place == "TOP") ok = platform::host().placeActiveWindow(P::Top);
    else if (place == "TOPMOST") ok = platform::host().placeActiveWindow(P::TopMost);
    else if (place == "NOTOPMOST") ok = platform::host().placeActiveWindow(P::NoTopMost);
    else if (place == "BOTTOM") ok = platform::host().placeActiveWindow(P::Bottom);
    SaveLogical(ok, fo.RecvFld);
}

}  // namespace

void registerWindowFunctions(core::Dispatch& tables) {
    tables.registerFunction(305, rf_get_winscrn_res);
    tables.registerFunction(306, rf_AppBtn<true>);
    tables.registerFunction(307, rf_AppBtn<false>);
    tables.registerFunction(308, rf_true);
    tables.registerFunction(309, rf_true);
    tables.registerFunction(310, rf_MsgAuto);
    tables.registerFunction(320, rf_SetWindowPos);
}

}  // namespace qv::lang
