#include "data/keyed/record_manager.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <new>

#include "data/keyed/engine.h"

namespace qv::data::keyed {
namespace {

std::mutex gMutex;
Engine* gEngine = nullptr;
// Set while this thread is inside the engine, so that recovery started by an open does not
// wait for the lock it already holds.
thread_local bool tInEngine = false;

struct InEngine {
    InEngine() { tInEngine = true; }
    ~InEngine() { tInEngine = false; }
};
std::atomic<bool> gForked{false};
std::atomic<const RecordManagerRoute*> gRoute{nullptr};

// LMDB environments must not be used across fork: a child starts with an engine of its own and
// leaves the parent's environments alone (never closing them, which would touch their locks).
void markForked() { gForked = true; }

Engine& engine() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_atfork(nullptr, nullptr, markForked);
        gEngine = new Engine();
    });
    if (gForked) {
        gForked = false;
        gEngine = new Engine();  // the parent's is abandoned on purpose
    }
    return *gEngine;
}

}  // namespace

std::int16_t recordManagerCall(std::uint16_t operation, PositionBlock& positionBlock, void* dataBuffer,
                               std::uint32_t& dataLength, void* keyBuffer, std::uint8_t keyLength,
                               std::int8_t keyNumber, const ClientId& clientId) {
    if (const RecordManagerRoute* route = gRoute.load())
        return route->call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber, clientId);
    std::lock_guard<std::mutex> lock(gMutex);
    InEngine inside;
    Call c;
    c.base = operation;
    c.pb = &positionBlock;
    c.data = static_cast<std::uint8_t*>(dataBuffer);
    c.dataLength = &dataLength;
    c.key = static_cast<std::uint8_t*>(keyBuffer);
    c.keyLength = keyBuffer ? keyLength : 0;
    c.keyNumber = keyNumber;
    c.clientId = &clientId;
    try {
        return engine().call(c);
    } catch (const std::bad_alloc&) {
        return status::IoError;
    }
}

bool applyKeyedImage(const KeyedFileImage& image) {
    try {
        if (tInEngine) return engine().replay(image);
        std::lock_guard<std::mutex> lock(gMutex);
        InEngine inside;
        return engine().replay(image);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool checkKeyedTarget(const KeyedFileImage& image, std::string& why) {
    try {
        if (tInEngine) return engine().replayTarget(image, why);
        std::lock_guard<std::mutex> lock(gMutex);
        InEngine inside;
        return engine().replayTarget(image, why);
    } catch (const std::bad_alloc&) {
        why = "out of memory";
        return false;
    }
}

bool keyedFileIdentity(const std::string& path, FileIdentity& out) {
    try {
        if (tInEngine) return engine().identity(path, out);
        std::lock_guard<std::mutex> lock(gMutex);
        InEngine inside;
        return engine().identity(path, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void setRecordManagerRoute(const RecordManagerRoute* route) { gRoute = route; }
const RecordManagerRoute* recordManagerRoute() { return gRoute.load(); }

std::string lastCallReason() {
    const RecordManagerRoute* route = gRoute.load();
    return route && route->reason ? route->reason() : std::string();
}

std::int16_t addTransactionToJournal(const ClientId& clientId, IntentJournal& journal, int others) {
    // The server's transaction is no part of a local journal: open or not is all the caller asks.
    if (const RecordManagerRoute* route = gRoute.load())
        return route->inTransaction(clientId) ? status::Success : status::TransactionError;
    std::lock_guard<std::mutex> lock(gMutex);
    InEngine inside;
    try {
        return engine().addToJournal(clientId, journal, others);
    } catch (const std::bad_alloc&) {
        return status::IoError;
    }
}

}  // namespace qv::data::keyed
