#pragma once
// The record manager's process-wide state: open data files, clients and their opens, and the
// operations behind the entry function. One engine per process; its calls are serialised.

#include <lmdb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/keyed/file_state.h"
#include "data/keyed/intent_journal.h"
#include "data/keyed/position_state.h"
#include "data/keyed/record_manager.h"

namespace qv::data::keyed {

// One open description of the data file per client: its locks conflict with every other
// client's, in this process or another.
struct ClientFile {
    std::shared_ptr<FileState> file;
    ClientState* client = nullptr;
    int fd = -1;
    int opens = 0;
    int exclusiveOpens = 0;
    ~ClientFile();
};

struct ClientState {
    ClientId id{};
    bool inTransaction = false;
    // The transaction's after-images went into a journal of a caller that commits it
    // together with other files; the end then only commits each file.
    bool journaled = false;
    std::vector<std::shared_ptr<ClientFile>> transactionFiles;
    std::map<const FileState*, std::weak_ptr<ClientFile>> files;
};

struct OpenSlot {
    bool used = false;
    std::uint32_t generation = 0;
    std::shared_ptr<ClientFile> clientFile;
    bool readOnly = false;
    bool exclusive = false;
    bool ownerVerified = false;  // may set or clear the owner name
    std::uint32_t lockedId = 0;  // the single-record lock this open holds (0 none)
    std::uint32_t refusedId = 0;  // the record whose lock was last refused (0 none)
};

// Everything one call needs, decoded from the entry arguments.
struct Call {
    std::uint16_t base = 0;
    bool keyOnly = false;
    bool lock = false;
    bool waitLock = false;
    PositionBlock* pb = nullptr;
    std::uint8_t* data = nullptr;
    std::uint32_t* dataLength = nullptr;
    std::uint8_t* key = nullptr;
    std::uint8_t keyLength = 0;
    std::int8_t keyNumber = 0;
    const ClientId* clientId = nullptr;
    std::uint32_t dataCapacity() const { return data ? *dataLength : 0; }
};

// The open named by a position block, with its decoded currency.
struct Bound {
    OpenSlot* slot = nullptr;
    ClientFile* cf = nullptr;
    FileState* file = nullptr;
    ClientState* client = nullptr;
    PositionState pos;
};

class Engine {
public:
    std::int16_t call(Call& c);
    void closeEverything();

    // Pieces used by the operation files.
    std::int16_t bind(Call& c, Bound& b);
    // Recovery: writes a committed transaction's after-images into their file.
    bool replay(const KeyedFileImage& image);
    // Whether the image may be written into its file at all; why not.
    bool replayTarget(const KeyedFileImage& image, std::string& why);
    bool identity(const std::string& path, FileIdentity& out);
    std::int16_t addToJournal(const ClientId& id, IntentJournal& journal, int others = 0);
    void storePosition(Call& c, const Bound& b) { writePosition(*c.pb, b.pos); }
    std::int16_t lockRecord(Bound& b, std::uint32_t id, bool wait);
    void unlockRecord(OpenSlot& slot, ClientFile& cf);

private:
    std::int16_t open(Call& c);
    std::int16_t close(Call& c);
    std::int16_t create(Call& c);
    std::int16_t stat(Call& c);
    std::int16_t setOwner(Call& c, bool clear);
    std::int16_t reset(Call& c);
    std::int16_t version(Call& c);
    std::int16_t unlock(Call& c);
    std::int16_t statExtended(Call& c);
    std::int16_t lockOwner(Bound& b, Call& c);

    ClientState& clientFor(const ClientId& id);
    void closeSlot(OpenSlot& slot);
    void dropClient(ClientState& client);

    std::vector<OpenSlot> slots_;
    std::map<ClientId, std::unique_ptr<ClientState>> clients_;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileState>> files_;
};

// Operation bodies (engine_reads.cpp, engine_writes.cpp, engine_transactions.cpp).
std::int16_t readOperation(Engine& e, Call& c);
std::int16_t insertRecord(Engine& e, Call& c);
std::int16_t updateRecord(Engine& e, Call& c);
std::int16_t deleteRecord(Engine& e, Call& c);
std::int16_t beginTransaction(ClientState& client);
std::int16_t endTransaction(ClientState& client, bool commit);
// The after-images of every file the client's transaction wrote.
void collectImages(const ClientState& client, IntentJournal& journal);

// Writes a committed transaction's after-images into a keyed file, from inside the engine or
// from outside (the xBase recovery); false when the file cannot take them now.
bool applyKeyedImage(const KeyedFileImage& image);
// Whether the file an image names is the one its transaction wrote (checked before any image
// of the journal is applied); why not.
bool checkKeyedTarget(const KeyedFileImage& image, std::string& why);

}  // namespace qv::data::keyed
