/*
 * Turns a field value into text: strings pass unchanged, numbers print with up to 15 significant
 * digits, and a missing or non-finite value becomes empty.
 */
#include "reports/engine/pipeline.h"

#include <cmath>
#include <cstdio>

namespace qv::reports {

std::string fieldText(const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d)) return {};
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    return {};
}

}  // namespace qv::reports
