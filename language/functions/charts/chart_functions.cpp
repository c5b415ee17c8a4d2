/*
 * Each handler builds a property name and a value from its operands and passes them to the screen
 * services, with the chart's object name taken from operand 1. Series and point numbers become
 * part of the property name as decimal text. Handlers that store a result save a logical in
 * RecvFld, true when the services answer Found. registerChartFunctions ties the handlers to their
 * function numbers.
 */
#include "language/functions/charts/chart_functions.h"

#include "core/interpreter/dispatch.h"
#include "core/services/screen_services.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"

#include <string>

namespace qv::lang {
namespace {

using core::PropOutcome;

std::string number(std::int32_t n) { return std::to_string(n); }

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// An object name read from an alpha field carries the field's trailing blanks.
std::string chartName(const TFuncOps& fo) { return trimmed(opString(fo, 1)); }

void rf_set_chartcolor(TFuncOps& fo) {
    const auto r = core::screenServices().SetObjectProp(chartName(fo), "SERIESCOLOR" + number(opInt(fo, 2)), opInt(fo, 3));
    SaveLogical(r == PropOutcome::Found, fo.RecvFld);
}

void rf_set_chartdata(TFuncOps& fo) {
    const float value = static_cast<float>(opNum(fo, 4));
    // Series 2 and point 5 give the property name DATAVALUES2P5; the P keeps the two numbers
    // apart.
    const auto r = core::screenServices().SetObjectProp_2(chartName(fo), "DATAVALUES" + number(opInt(fo, 2)) + "P" + number(opInt(fo, 3)),
                                                          static_cast<double>(value));
    SaveLogical(r == PropOutcome::Found, fo.RecvFld);
}

void rf_set_chartserieslabel(TFuncOps& fo) {
    const auto r = core::screenServices().SetObjectProp_3(chartName(fo), "SERIESLABEL" + number(opInt(fo, 2)), opString(fo, 3));
    SaveLogical(r == PropOutcome::Found, fo.RecvFld);
}

void rf_set_chartpointlabel(TFuncOps& fo) {
    const auto r = core::screenServices().SetObjectProp_3(chartName(fo), "POINTLABEL" + number(opInt(fo, 2)), opString(fo, 3));
    SaveLogical(r == PropOutcome::Found, fo.RecvFld);
}

void rf_set_chartimage(TFuncOps& fo) {
    const std::string chart = chartName(fo);
    const std::string image = trimmed(opString(fo, 2));
    if (image.empty()) return;
    auto& ss = core::screenServices();
    std::string smoothing;
    switch (opInt(fo, 3)) {
    case 1: smoothing = "AANone"; break;
    case 2: smoothing = "AAlo"; break;
    case 3: smoothing = "AAHi"; break;
    // Any other choice, including an operand that was not passed, follows the chart's own
    // AntiAlias property. Its numbering differs from the operand's: 1 means AAlo here, while
    // operand 3 uses 2 for it.
    default: {
        core::TProperty own;
        ss.GetObjectPropValue(chart, "AntiAlias", own);
        smoothing = own.Val == 1 ? "AAlo" : own.Val == 2 ? "AAHi" : "AANone";
    }
    }
    bool ok = ss.SetObjectProp_3(chart, "BitmapImagename", image) == PropOutcome::Found;
    // From here on ok is a chain: the first property that is not Found stops all later ones from
    // being set, and the result is false.
    ok = ok && ss.SetObjectProp_3(chart, "BitmapAntiAlias", smoothing) == PropOutcome::Found;
    const struct {
        const char* name;
        std::size_t operand;
    } sizes[] = {{"BitmapImageH", 4}, {"BitmapImageW", 5}, {"BitmapImageB", 6}};
    for (const auto& s : sizes) {
        const std::int32_t v = opInt(fo, s.operand);
        // A size of zero or less, or one not passed, leaves that property as it was and does not
        // count as a failure.
        if (ok && v > 0) ok = ss.SetObjectProp(chart, s.name, v) == PropOutcome::Found;
    }
    // BeginSave goes last, once the image, smoothing and sizes are in place, and only when all of
    // them were accepted.
    if (ok) ok = ss.SetObjectProp_3(chart, "BitmapString", "BeginSave") == PropOutcome::Found;
    SaveLogical(ok, fo.RecvFld);
}

void rf_set_chartblank(TFuncOps&) {}

}  // namespace

void registerChartFunctions(core::Dispatch& tables) {
    tables.registerFunction(275, rf_set_chartcolor);
    tables.registerFunction(276, rf_set_chartdata);
    tables.registerFunction(277, rf_set_chartserieslabel);
    tables.registerFunction(278, rf_set_chartpointlabel);
    tables.registerFunction(279, rf_set_chartimage);
    tables.registerFunction(280, rf_set_chartblank);
}

}  // namespace qv::lang
