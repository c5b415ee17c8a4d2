#include "core/interpreter/decoded_commands.h"

#include "core/memory/address_space.h"
#include "core/program/operand_services.h"
#include "core/program/prg_data.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qv::core {

bool decodedPathSetting(const char* text) {
    if (!text) return true;
    std::string t(text);
    for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return !(t == "0" || t == "off" || t == "no" || t == "false");
}

namespace {

bool enabled = decodedPathSetting(std::getenv("QV7_DECODED_COMMANDS"));

constexpr std::size_t kChunkBits = 6;
constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

struct Cache;
// The cache of the program used last, so that the program's state map is not searched for
// every command; a cache going away forgets itself here.
struct LastCache {
    const TPrgData* prg = nullptr;
    Cache* cache = nullptr;
} last;

// Entries in chunks of fixed place: a handler holds its entry while nested commands (a user
// function in its expression) decode others.
struct Cache final : ProgramState {
    ~Cache() override {
        if (last.cache == this) last = {};
    }
    std::vector<std::unique_ptr<std::array<DecodedCommand, kChunk>>> chunks;

    DecodedCommand& at(std::size_t position) {
        const std::size_t c = position >> kChunkBits;
        if (c >= chunks.size()) chunks.resize(c + 1);
        if (!chunks[c]) chunks[c] = std::make_unique<std::array<DecodedCommand, kChunk>>();
        return (*chunks[c])[position & (kChunk - 1)];
    }
};

[[gnu::noinline]] Cache& findCache(TPrgData& prg) {
    Cache& c = prg.state<Cache>();
    last = {&prg, &c};
    return c;
}

}  // namespace

ExprValueHook exprValueHook;

void setExprValueRunner(ExprValueRunner runner, const ExpressionEvaluator* owner) { exprValueHook = {runner, owner}; }

bool decodedCondition(TPrgData& prg, DecodedCommand& d, int k) {
    const TSpecLinePtr c = d.ops[k];
    ExprValue v;
    if (c.Typ != 'X' || !runExprValue(prg, c.Loc, d.exprs[k], v)) return prg.GetBool(c.Typ, c.Loc);
    switch (v.typ) {
    // The lowest byte of a stored integer or logical, just written.
    case 'B': case 'I': case 'L': case 'R': return addressSpace().at(v.addr)[0] != 0;
    default: {
        TGetFldInfo info;
        prg.GetFld('F', v.fieldLoc, info);
        return info.typ ? valueReader().GetBoolValue(prg, info) : false;
    }
    }
}

bool decodedCommandsOn() { return enabled; }
void setDecodedCommands(bool on) { enabled = on; }

DecodedCommand& decodedCommandAt(TPrgData& prg, std::int32_t position) {
    Cache& cache = last.prg == &prg ? *last.cache : findCache(prg);
    return cache.at(static_cast<std::size_t>(position));
}

void dropDecodedCommands(TPrgData& prg) {
    Cache& cache = last.prg == &prg ? *last.cache : findCache(prg);
    cache.chunks.clear();
}

}  // namespace qv::core
