/*
 * Builds a small program image in memory, loads it as the current program and evaluates expression
 * code against it. A test first describes fields, constants and commands through b, then calls
 * load(), and only after that eval(), field() or the value readers, since they all dereference
 * prg.
 */
#pragma once
// A loaded program to evaluate expression code in: temporaries 0..59, fields added by the
// test, the expression layer installed, and the dispatch tables restored afterwards.

#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/runfile/le_codec.h"
#include "core/program/run_time_globals.h"
#include "language/expr/calc_expr.h"
#include "language/expr/expr_code.h"
#include "language/values/program_values.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qv::lang::testing {

class ExprFixture : public ::testing::Test {
protected:
    ExprFixture() : hostScope_(host_) {
        installExpressionEvaluator();
        installValueReader();
    }
    ~ExprFixture() override {
        // image_ is declared after prg and would be destroyed before it. Resetting here ends the
        // program while its bytes and the host and dispatch scopes still exist.
        prg.reset();
        core::PrgData = nullptr;
    }

    // Location of a temporary's field spec: tmp(5) lies five spec sizes from the start.
    std::int32_t tmp(int n) const { return n * b.fieldSpecSize(); }
    std::int32_t expr(const ExprCodeWriter& w) {
        return b.constTyped('A', 0, static_cast<std::uint16_t>(w.size()), w.bytes());
    }
    void load() {
        image_ = b.build();
        prg = std::make_unique<core::TPrgData>(std::span<const std::uint8_t>(image_), "TEST.RUN", false, nullptr);
        // A failure returns from load() only, leaving PrgData not yet pointed at prg.
        ASSERT_TRUE(prg->ProgramFound);
        core::PrgData = prg.get();
    }
    core::TGetFldInfo eval(std::int32_t exprLoc) {
        core::TGetFldInfo info;
        prg->GetFld('F', CalcExpr(*prg, exprLoc), info);
        return info;
    }
    core::TGetFldInfo field(std::int32_t loc) {
        core::TGetFldInfo info;
        prg->GetFld('F', loc, info);
        return info;
    }
    std::int32_t intOf(const core::TGetFldInfo& i) { return GetIntValue(i, valueMode(*prg)); }
    double numOf(const core::TGetFldInfo& i) { return GetNumValue(i, valueMode(*prg)); }
    std::string strOf(const core::TGetFldInfo& i) { return GetStrValueNoTrim(i, valueMode(*prg)); }

    test::RecordingHost host_;
    // Takes host_, so it must be declared after it.
    platform::ScopedHost hostScope_;
    core::ScopedDispatch dispatchScope_;
    test::RunFileBuilder b{test::Style::Windows};
    std::unique_ptr<core::TPrgData> prg;

private:
    std::vector<std::uint8_t> image_;
};

}  // namespace qv::lang::testing
