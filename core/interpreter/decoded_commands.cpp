/*
 * Keeps each program's decoded entries in chunks held as state of that program, and mirrors the
 * chunks of the program looked up last in decodedLookup, so that the loop reaches an entry by a
 * shift and a mask. The mirror points into firsts, so a change to the chunks has to be published
 * again. Switching decoding or the condition runner drops no entry: it moves an epoch, and entries
 * stamped before are checked again.
 */
#include "core/interpreter/decoded_commands.h"

#include "core/memory/address_space.h"
#include "core/memory/change_epochs.h"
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

// The program's entries, reached through decodedLookup while it is the one looked up last.
struct Cache;
Cache* lastCache = nullptr;   // the one decodedLookup names

struct Cache final : ProgramState {
    ~Cache() override {
        // decodedLookup holds bare pointers into firsts, which would dangle once this cache is
        // gone.
        if (lastCache == this) {
            lastCache = nullptr;
            decodedLookup = {};
        }
    }
    const TPrgData* owner = nullptr;
    DecodedChunks chunks;
    std::vector<DecodedCommand*> firsts;   // chunks[c]'s first entry, or null

    // Position 130 falls in chunk 130 >> 6 = 2, at slot 130 & 63 = 2. Growing the vectors moves
    // only the chunk pointers, so references to entries handed out earlier stay good until
    // clear(). A negative position would become a huge chunk number.
    DecodedCommand& at(std::size_t position) {
        const std::size_t c = position >> kDecodedChunkBits;
        if (c >= chunks.size()) {
            chunks.resize(c + 1);
            firsts.resize(c + 1, nullptr);
        }
        if (!chunks[c]) {
            chunks[c] = std::make_unique<std::array<DecodedCommand, kDecodedChunk>>();
            firsts[c] = chunks[c]->data();
        }
        published();
        return (*chunks[c])[position & (kDecodedChunk - 1)];
    }
    void clear() {
        chunks.clear();
        firsts.clear();
        published();
    }
    // The loop's lookup follows the chunks while this is the cache it names.
    void published() {
        if (lastCache == this) decodedLookup = {owner, firsts.data(), firsts.size()};
    }
};

[[gnu::noinline]] Cache& findCache(TPrgData& prg) {
    Cache& c = prg.state<Cache>();
    c.owner = &prg;
    lastCache = &c;
    c.published();
    return c;
}

Cache& cacheOf(TPrgData& prg) { return decodedLookup.prg == &prg && lastCache ? *lastCache : findCache(prg); }

}  // namespace

ConditionHook conditionHook;

void setConditionRunner(ConditionRunner condition, const ExpressionEvaluator* owner) {
    conditionHook = {condition, owner};
    ++storageEpoch;   // commands' quick handles stand for the old owner
}

bool genericCondition(TPrgData& prg, DecodedCommand& d, int k) { return prg.GetBool(d.ops[k].Typ, d.ops[k].Loc); }

bool decodedCommandsOn() { return enabled; }
void setDecodedCommands(bool on) {
    enabled = on;
    ++codeEpoch;   // no entry stamped before stands for the new setting
}

DecodedCommand& decodedCommandAt(TPrgData& prg, std::int32_t position) {
    return cacheOf(prg).at(static_cast<std::size_t>(position));
}

void dropDecodedCommands(TPrgData& prg) { cacheOf(prg).clear(); }

// loc is a byte offset into the field list, so it must fall on a record boundary: with records of
// 48 bytes, 96 would be field 2 and 100 would be refused. The range is checked before the list is
// indexed.
bool plainField(const TPrgData& prg, std::int32_t loc) {
    const auto& list = prg.FieldList();
    if (loc < 0 || loc % prg.PrgFldSpecSize != 0 || loc / prg.PrgFldSpecSize >= static_cast<std::int32_t>(list.size()))
        return false;
    const TFldSpec& f = list[static_cast<std::size_t>(loc / prg.PrgFldSpecSize)];
    return f.RdyToUse && f.ValueExpTyp == 0 && f.Name[0] != runfile::TempFieldMark;
}

}  // namespace qv::core
