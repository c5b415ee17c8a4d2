#include "library/reports/jit_pipeline.h"

#include "language/values/number_text.h"
#include "library/reports/report_module.h"

#include <cstdlib>

namespace qv::reports {

std::int32_t& JITPipeline::index() { return module_.JITIndex[number_]; }
std::int32_t JITPipeline::count() const { return module_.JITCount[number_]; }
int JITPipeline::state() const { return module_.CheckLinkedData(number_); }

void JITPipeline::OpenDataSet() { index() = 1; }
void JITPipeline::CloseDataSet() { index() = 0; }
bool JITPipeline::CheckBOF() { return index() == 0; }

bool JITPipeline::CheckEOF() {
    if (index() >= count()) return true;
    return !plain() && state() == 1;
}

void JITPipeline::GotoFirstRecord() {
    std::int32_t& i = index();
    if (plain()) {
        i = 1;
        return;
    }
    const int s = state();
    if (i == 1 && s == 0) return;
    if (s == -1) {
        while (i < count() && state() == -1) ++i;
        return;
    }
    while (i > 1 && state() >= 0) --i;
    if (state() < 0) ++i;
}

void JITPipeline::GotoLastRecord() {
    std::int32_t& i = index();
    if (plain()) {
        i = count() - 1;
        return;
    }
    if (state() == 1) {
        while (i > 1 && state() == 1) --i;
        return;
    }
    while (i < count() && state() <= 0) ++i;
    --i;
}

void JITPipeline::TraverseBy(std::int32_t k) {
    std::int32_t& i = index();
    if (plain()) {
        i += k;
        return;
    }
    for (std::int32_t step = 0; step < std::abs(k); ++step) {
        if (k > 0) {
            if (CheckEOF()) break;
            ++i;
        } else {
            if (CheckBOF()) break;
            --i;
        }
    }
}

std::int32_t JITPipeline::GetBookmark() { return index(); }
void JITPipeline::GotoBookmark(std::int32_t bookmark) { index() = bookmark; }
std::string JITPipeline::GetDataSetName() { return "JIT" + std::to_string(plain() ? 1 : number_); }

FieldValue JITPipeline::GetFieldValue(std::string_view fieldName) { return GetFieldAsString(fieldName); }

std::string JITPipeline::GetFieldAsString(std::string_view fieldName) {
    return module_.GetGridFieldValue(number_, index(), fieldName);
}

double JITPipeline::GetFieldAsDouble(std::string_view fieldName) {
    return lang::currstrtofloat(GetFieldAsString(fieldName));
}

}  // namespace qv::reports
