// Runs arbitrary bytes as expression code in a small program: any outcome but a fatal
// error or a result is a fault. The bytes also run from a constant with decoded expressions
// off and on, from the same state: the two must leave the program in the same state.
#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/interpreter/udf_buffer.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/expr/calc_expr.h"
#include "language/expr/decoded_expr.h"
#include "language/expr/expr_code.h"
#include "language/values/program_values.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qv;

void echoFunction(lang::TFuncOps& fo) {
    core::TGetFldInfo info;
    core::PrgData->GetFld(fo.Typ(1), fo.Loc(1), info);
    lang::SaveFldValue(*core::PrgData, 'F', fo.RecvFld, info);
}

struct World {
    test::RecordingHost host;
    std::vector<std::uint8_t> image;
    std::unique_ptr<core::TPrgData> prg;
    World() {
        platform::setHost(&host);
        // Room for few added fields at a time: the field list, compared after every run, stays
        // short, and grows where an expression adds fields.
        core::AutoAddFlds = 8;
        lang::installExpressionEvaluator();
        lang::installValueReader();
        core::registerFunction(1, echoFunction);
        test::RunFileBuilder b(test::Style::Windows, 8);
        b.field("A", 'A', 10);
        { test::FieldOptions two; two.dec = 2; b.field("N", 'N', 12, two); }
        b.field("D", 'D', 8);
        test::FieldOptions arr;
        arr.array = 3;
        b.field("ARR", 'R', 10, arr);
        b.label("L1");
        b.command(0, {});
        b.constAlpha("HELLO");
        b.constNum(3.25);
        scratch = b.constTyped('A', 0, static_cast<std::uint16_t>(lang::ExprBuffSize),
                               std::vector<std::uint8_t>(lang::ExprBuffSize, 255));
        image = b.build();
        prg = std::make_unique<core::TPrgData>(std::span<const std::uint8_t>(image), "FUZZ.RUN", false, nullptr);
        if (!prg->ProgramFound) return;
        specs = prg->FieldList();
        const std::uint8_t* seg = core::addressSpace().at(prg->FDefPtr[0].addr());
        storage.assign(seg, seg + prg->FDefPtr[0].size());
    }
    std::int32_t scratch = 0;
    std::vector<core::TFldSpec> specs;
    std::vector<std::uint8_t> storage;
};

// The field segment is large and an expression touches little of it, so it is compared and
// restored by the chunks that differ from its first state.
constexpr std::size_t kChunk = 4096;

std::vector<std::size_t> dirtyChunks(const std::uint8_t* live, const std::vector<std::uint8_t>& pristine) {
    std::vector<std::size_t> dirty;
    for (std::size_t at = 0; at < pristine.size(); at += kChunk)
        if (std::memcmp(live + at, pristine.data() + at, std::min(kChunk, pristine.size() - at)) != 0) dirty.push_back(at);
    return dirty;
}

// The program as an expression leaves it; of the field segment and the field list, only what
// differs from their first state.
struct State {
    std::vector<std::uint8_t> specs, storage, temps;
    std::vector<std::size_t> storageAt, specAt;
    std::size_t specCount = 0;
    std::int32_t used = 0, lastFld = 0, result = 0;
    std::string error;
    std::size_t boxes = 0;
    bool operator==(const State&) const = default;
};

// `dirty`: the chunks known to differ, when the caller has just looked; otherwise they are found.
void resetState(World& w, const std::vector<std::size_t>* dirty = nullptr) {
    core::TPrgData& prg = *w.prg;
    for (std::int32_t k = 0; k < prg.NumTempFlds(); ++k)
        if (core::TFldSpec* t = prg.TempFieldSpec(k * prg.PrgFldSpecSize)) *t = w.specs[static_cast<std::size_t>(k)];
    std::uint8_t* seg = core::addressSpace().at(prg.FDefPtr[0].addr());
    const std::vector<std::size_t> found = dirty ? std::vector<std::size_t>() : dirtyChunks(seg, w.storage);
    for (const std::size_t at : dirty ? *dirty : found)
        std::memcpy(seg + at, w.storage.data() + at, std::min(kChunk, w.storage.size() - at));
    std::memset(core::addressSpace().at(prg.TempData), 0, 4096);
    prg.TempDataUsed = 0;
    prg.LastFldLoc = 0;
    prg.QuitPrg = prg.EscPressed = prg.UDFReturn = false;
    core::callState(prg).FO.clear();
    w.host.boxes.clear();
}

State runFromConstant(World& w, const std::vector<std::size_t>* dirty) {
    core::TPrgData& prg = *w.prg;
    resetState(w, dirty);
    State s;
    try {
        s.result = lang::CalcExpr(prg, w.scratch);
    } catch (const core::RunError& e) {
        s.error = e.what();
    }
    core::DoQuit(prg);
    // The field list is long (room for added fields) and mostly as it started: only the specs
    // that differ from their first state are kept.
    const auto& list = prg.FieldList();
    s.specCount = list.size();
    const bool sameSpecs = list.size() == w.specs.size() &&
                           std::memcmp(list.data(), w.specs.data(), list.size() * sizeof(core::TFldSpec)) == 0;
    for (std::size_t i = 0; !sameSpecs && i < list.size(); ++i) {
        if (i < w.specs.size() && std::memcmp(&list[i], &w.specs[i], sizeof(core::TFldSpec)) == 0) continue;
        s.specAt.push_back(i);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&list[i]);
        s.specs.insert(s.specs.end(), bytes, bytes + sizeof(core::TFldSpec));
    }
    const std::uint8_t* seg = core::addressSpace().at(prg.FDefPtr[0].addr());
    s.storageAt = dirtyChunks(seg, w.storage);
    for (const std::size_t at : s.storageAt)
        s.storage.insert(s.storage.end(), seg + at, seg + at + std::min(kChunk, w.storage.size() - at));
    const std::int32_t used = std::clamp(prg.TempDataUsed, 0, 4096);
    const std::uint8_t* t = core::addressSpace().at(prg.TempData);
    s.temps.assign(t, t + used);
    s.used = prg.TempDataUsed;
    s.lastFld = prg.LastFldLoc;
    s.boxes = w.host.boxes.size();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    core::TPrgData& prg = *world.prg;
    if (!prg.ProgramFound) return 0;
    core::PrgData = &prg;
    prg.TempDataUsed = 0;
    prg.QuitPrg = prg.EscPressed = prg.UDFReturn = false;
    try {
        lang::CalcExprCode(prg, {data, std::min(size, lang::ExprBuffSize)});
    } catch (const core::RunError&) {
    }
    core::DoQuit(prg);
    world.host.boxes.clear();

    // The same bytes as a constant of their own length, generic and then decoded (twice:
    // decoding, then the decoded form kept).
    const std::size_t n = std::min(size, lang::ExprBuffSize);
    std::uint8_t* head = prg.constBytes().data() + world.scratch;
    head[2] = static_cast<std::uint8_t>(n & 0xFF);
    head[3] = static_cast<std::uint8_t>(n >> 8);
    if (n) std::memcpy(head + 4, data, n);
    lang::setDecodedExpressions(false);
    const State generic = runFromConstant(world, nullptr);
    lang::setDecodedExpressions(true);
    for (int round = 0; round < 2; ++round) {
        // Each run starts from the chunks the run before it changed, found as it ended.
        if (!(runFromConstant(world, &generic.storageAt) == generic)) {
            std::fprintf(stderr, "decoded and generic evaluation differ (round %d)\n", round);
            std::abort();
        }
    }
    resetState(world, &generic.storageAt);
    return 0;
}
