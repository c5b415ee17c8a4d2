/*
 * Keeps one ServerEngine for the process and puts it behind the record manager's route, so that
 * calls made for local files reach the database server. Connecting builds the engine and the table
 * access aside and installs them once both have logged on; useServer then switches the route over.
 * A routed call arrives in entry, which splits the operation number into a base operation and its
 * modifiers, fills a ServerCall and runs it on the engine. gMutex is held for the whole call, so
 * engine calls run one at a time. A fork is only noted by a flag, and the next call through
 * engine() acts on it.
 */
#include "data/serverdb/server_back_end.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <new>

#include "data/keyed/record_manager.h"
#include "data/serverdb/server_engine.h"
#include "data/serverdb/server_tables.h"

namespace qv::data::serverdb {

namespace {

std::mutex gMutex;
std::unique_ptr<ServerEngine> gEngine;
// Atomic because the fork handler sets it in the child without taking gMutex.
std::atomic<bool> gForked{false};
// The server's tables while the process's calls are routed back here for a while.
std::shared_ptr<xbase::ServerTables> gTables;

void markForked() { gForked = true; }

// Called with gMutex held.
ServerEngine* engine() {
    // The exchange clears the flag, so a child drops the inherited sessions once and then works
    // with its own. Closing them normally would send a goodbye over sockets the parent still uses.
    if (gForked.exchange(false) && gEngine) gEngine->abandonSessions();
    return gEngine.get();
}

// The reads that may carry a lock modifier; entry refuses a lock on any other operation with
// InvalidOperation.
bool isLockableRead(std::uint16_t base) {
    namespace op = keyed::op;
    return (base >= op::GetEqual && base <= op::GetLast) || base == op::GetDirect || base == op::StepNext ||
           (base >= op::StepFirst && base <= op::StepPrevious) || base == op::GetByPercentage;
}

std::int16_t entry(std::uint16_t operation, keyed::PositionBlock& positionBlock, void* dataBuffer,
                   std::uint32_t& dataLength, void* keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber,
                   const keyed::ClientId& clientId) {
    namespace mod = keyed::modifier;
    std::lock_guard<std::mutex> lock(gMutex);
    ServerEngine* e = engine();
    if (!e) return keyed::status::IoError;
    ServerCall c;
    std::uint16_t base = operation;
    if (base >= 300) return keyed::status::InvalidOperation;
    // The larger modifier is tested first: in the other order a no-wait lock would be taken for a
    // waiting one and leave a wrong base.
    if (base >= mod::NoWaitLock) {
        c.lock = true;
        base = std::uint16_t(base - mod::NoWaitLock);
    } else if (base >= mod::WaitLock) {
        c.lock = c.waitLock = true;
        base = std::uint16_t(base - mod::WaitLock);
    }
    // Tested after the lock modifier has come off, so one operation may ask for both a lock and
    // the key alone.
    if (base >= keyed::op::GetEqual + mod::KeyOnly && base <= keyed::op::GetLast + mod::KeyOnly) {
        c.keyOnly = true;
        base = std::uint16_t(base - mod::KeyOnly);
    }
    if (c.lock && !isLockableRead(base)) return keyed::status::InvalidOperation;
    c.base = base;
    c.pb = &positionBlock;
    c.data = static_cast<std::uint8_t*>(dataBuffer);
    c.dataLength = &dataLength;
    c.key = static_cast<std::uint8_t*>(keyBuffer);
    c.keyLength = keyBuffer ? keyLength : 0;
    c.keyNumber = keyNumber;
    c.clientId = &clientId;
    // Callers of the record manager expect a status, so no exception from the engine may pass this
    // point.
    try {
        return e->call(c);
    } catch (const std::bad_alloc&) {
        return keyed::status::IoError;
    } catch (const std::exception&) {  // a number the server sent that does not parse
        return keyed::status::IoError;
    }
}

bool inTransaction(const keyed::ClientId& id) {
    std::lock_guard<std::mutex> lock(gMutex);
    ServerEngine* e = engine();
    return e && e->inTransaction(id);
}

std::string reason() { return lastServerReason(); }

const keyed::RecordManagerRoute kRoute{entry, inTransaction, reason};

}  // namespace

bool connectServer(const ServerLogon& logon, const std::string& dataRoot, std::string& why) {
    static std::once_flag once;
    // A fork handler cannot be taken back once registered, so repeated connects must not add
    // another.
    std::call_once(once, [] { pthread_atfork(nullptr, nullptr, markForked); });
    auto made = std::make_unique<ServerEngine>(logon, dataRoot);
    // Nothing shared has changed up to here, and a failure leaves an engine already in use as it
    // was.
    if (!made->connectFirst(why)) return false;
    auto tables = connectServerTables(logon, dataRoot, why);
    if (!tables) return false;
    gTables = tables;
    xbase::setServerTables(std::move(tables));
    // Logging on is done before the mutex is taken, so calls on an earlier engine are not held up
    // by it; that engine and its sessions end with the assignment.
    std::lock_guard<std::mutex> lock(gMutex);
    gEngine = std::move(made);
    return true;
}

bool useServer(const ServerLogon& logon, const std::string& dataRoot, std::string& why) {
    if (!connectServer(logon, dataRoot, why)) return false;
    // The route is set last, so the first call sent this way finds an engine.
    keyed::setRecordManagerRoute(&kRoute);
    return true;
}

void routeToServer(bool on) {
    keyed::setRecordManagerRoute(on ? &kRoute : nullptr);
    xbase::setServerTables(on ? gTables : nullptr);
}

std::int16_t serverCall(std::uint16_t operation, keyed::PositionBlock& positionBlock, void* dataBuffer,
                        std::uint32_t& dataLength, void* keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber,
                        const keyed::ClientId& clientId) {
    return entry(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber, clientId);
}

bool dropServerFile(const std::string& hostPath, std::string& why) {
    std::lock_guard<std::mutex> lock(gMutex);
    ServerEngine* e = engine();
    if (!e) {
        why = "no server connected";
        return false;
    }
    return e->drop(hostPath, why);
}

void stopUsingServer() {
    // The route goes before the engine. A call already on its way into entry waits for the mutex,
    // or finds no engine and returns IoError.
    keyed::setRecordManagerRoute(nullptr);
    xbase::setServerTables(nullptr);
    gTables.reset();
    std::lock_guard<std::mutex> lock(gMutex);
    gEngine.reset();
}

// The address of kRoute serves as the mark: another route, or none, compares unequal.
bool usingServer() { return keyed::recordManagerRoute() == &kRoute; }

std::shared_ptr<JointTransaction> keyedTransaction(const keyed::ClientId& clientId) {
    std::lock_guard<std::mutex> lock(gMutex);
    ServerEngine* e = engine();
    return e ? e->openTransaction(clientId) : nullptr;
}

std::string lastServerReason() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gEngine ? gEngine->lastReason() : std::string();
}

}  // namespace qv::data::serverdb

// The run time's seam reaches the back end through this entry, in its plug-in or linked in.
extern "C" bool qv7_server_back_end(const qv::data::serverdb::ServerLogon& logon, const std::string& dataRoot,
                                    std::string& why) {
    return qv::data::serverdb::useServer(logon, dataRoot, why);
}
