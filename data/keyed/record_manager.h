#pragma once
// The keyed-file record manager: one entry function with the arguments and status codes of the
// record-manager call the database-file object was written against. Each data file is an LMDB
// environment of its own; everything about it is reached through recordManagerCall.

#include <array>
#include <cstdint>
#include <string>

namespace qv::data::keyed {

// The 128 bytes the caller keeps per open file. The engine keeps the file's identity and the
// current record in it, so copying the block and putting it back restores the position too.
using PositionBlock = std::array<std::uint8_t, 128>;

// Who is calling: locks, transactions and open modes belong to a client id.
using ClientId = std::array<std::uint8_t, 16>;

// Operation numbers (the published numbering). Add a modifier for key-only or locking reads.
namespace op {
inline constexpr std::uint16_t Open = 0;
inline constexpr std::uint16_t Close = 1;
inline constexpr std::uint16_t Insert = 2;
inline constexpr std::uint16_t Update = 3;
inline constexpr std::uint16_t Delete = 4;
inline constexpr std::uint16_t GetEqual = 5;
inline constexpr std::uint16_t GetNext = 6;
inline constexpr std::uint16_t GetPrevious = 7;
inline constexpr std::uint16_t GetGreater = 8;
inline constexpr std::uint16_t GetGreaterOrEqual = 9;
inline constexpr std::uint16_t GetLessThan = 10;
inline constexpr std::uint16_t GetLessThanOrEqual = 11;
inline constexpr std::uint16_t GetFirst = 12;
inline constexpr std::uint16_t GetLast = 13;
inline constexpr std::uint16_t Create = 14;
inline constexpr std::uint16_t Stat = 15;
inline constexpr std::uint16_t BeginTransaction = 19;
inline constexpr std::uint16_t EndTransaction = 20;
inline constexpr std::uint16_t AbortTransaction = 21;
inline constexpr std::uint16_t GetPosition = 22;
inline constexpr std::uint16_t GetDirect = 23;
inline constexpr std::uint16_t StepNext = 24;
inline constexpr std::uint16_t Stop = 25;
inline constexpr std::uint16_t Version = 26;
inline constexpr std::uint16_t Unlock = 27;
inline constexpr std::uint16_t Reset = 28;
inline constexpr std::uint16_t SetOwner = 29;
inline constexpr std::uint16_t ClearOwner = 30;
inline constexpr std::uint16_t StepFirst = 33;
inline constexpr std::uint16_t StepLast = 34;
inline constexpr std::uint16_t StepPrevious = 35;
inline constexpr std::uint16_t GetByPercentage = 44;
inline constexpr std::uint16_t FindPercentage = 45;
inline constexpr std::uint16_t StatExtended = 65;
}  // namespace op

// Added to an operation number.
namespace modifier {
inline constexpr std::uint16_t KeyOnly = 50;        // get operations 5..13: the key alone is returned
inline constexpr std::uint16_t WaitLock = 100;      // single-record lock, waits for another process
inline constexpr std::uint16_t NoWaitLock = 200;    // single-record lock, answers 84/85 at once
}  // namespace modifier

// The key number passed with Open.
namespace open_mode {
inline constexpr std::int8_t Normal = 0;
inline constexpr std::int8_t Accelerated = -1;
inline constexpr std::int8_t ReadOnly = -2;
inline constexpr std::int8_t Exclusive = -4;
}  // namespace open_mode

// The key number passed with Create.
namespace create_mode {
inline constexpr std::int8_t Overwrite = 0;
inline constexpr std::int8_t NoOverwrite = -1;
}  // namespace create_mode

// Access mode (key number) of SetOwner: bit 0 reading allowed without the name, bit 1 encrypt.
namespace owner_mode {
inline constexpr std::int8_t OwnerForAll = 0;
inline constexpr std::int8_t ReadWithoutOwner = 1;
inline constexpr std::int8_t Encrypt = 2;
}  // namespace owner_mode

// The key number passed to get/step/percentage operations for physical order.
inline constexpr std::int8_t kPhysicalKey = -1;

// Status values (the published numbers).
namespace status {
inline constexpr std::int16_t Success = 0;
inline constexpr std::int16_t InvalidOperation = 1;
inline constexpr std::int16_t IoError = 2;
inline constexpr std::int16_t FileNotOpen = 3;
inline constexpr std::int16_t KeyNotFound = 4;
inline constexpr std::int16_t DuplicateKey = 5;
inline constexpr std::int16_t InvalidKeyNumber = 6;
inline constexpr std::int16_t InvalidPositioning = 8;
inline constexpr std::int16_t EndOfFile = 9;
inline constexpr std::int16_t ModifiableKeyError = 10;
inline constexpr std::int16_t InvalidFileName = 11;
inline constexpr std::int16_t FileNotFound = 12;
inline constexpr std::int16_t DiskFull = 18;
inline constexpr std::int16_t KeyBufferTooShort = 21;
inline constexpr std::int16_t DataBufferTooShort = 22;
inline constexpr std::int16_t PageSizeError = 24;
inline constexpr std::int16_t CreateIoError = 25;
inline constexpr std::int16_t NumberOfKeys = 26;
inline constexpr std::int16_t InvalidKeyPosition = 27;
inline constexpr std::int16_t InvalidRecordLength = 28;
inline constexpr std::int16_t InvalidKeyLength = 29;
inline constexpr std::int16_t TransactionActive = 37;
inline constexpr std::int16_t TransactionError = 39;
inline constexpr std::int16_t OperationNotAllowed = 41;
inline constexpr std::int16_t InvalidRecordAddress = 43;
inline constexpr std::int16_t InconsistentKeyFlags = 45;
inline constexpr std::int16_t AccessDenied = 46;
inline constexpr std::int16_t KeyTypeError = 49;
inline constexpr std::int16_t OwnerAlreadySet = 50;
inline constexpr std::int16_t InvalidOwner = 51;
inline constexpr std::int16_t FileExists = 59;
inline constexpr std::int16_t IncorrectDescriptor = 62;
inline constexpr std::int16_t Conflict = 80;        // the record changed since this position read it
inline constexpr std::int16_t RecordLocked = 84;
inline constexpr std::int16_t FileLocked = 85;
}  // namespace status

// Sizes of the published buffers.
inline constexpr std::uint32_t kStatBufferSize = 400;  // file spec (16) + 24 key segment specs (16)
inline constexpr std::uint32_t kMaxKeySegments = 24;
inline constexpr std::uint32_t kMaxKeyLength = 255;

// The entry point. operation: number + modifier. dataLength: the buffer's size going in, the
// bytes returned coming out. keyLength: the key buffer's size. keyNumber: key path (0-based),
// or the open/create/owner mode for those operations. Returns the status (0 success).
// Open: data = owner name, key = file path (NUL-terminated within keyLength).
// Create: data = file and key records in the published create layout, key = file path.
std::int16_t recordManagerCall(std::uint16_t operation, PositionBlock& positionBlock, void* dataBuffer,
                               std::uint32_t& dataLength, void* keyBuffer, std::uint8_t keyLength,
                               std::int8_t keyNumber, const ClientId& clientId);

// Why the last Open on this thread that answered status::IoError found its file damaged
// (empty when the check gave no reason): the status alone does not say.
const std::string& lastOpenDamage();
// Why the last Open on this thread refused a transaction journal it found in the file's
// directory (empty when it refused none); that Open answered status::IoError.
const std::string& lastJournalRefusal();

// Another record manager with the same entry (the database-server back end), chosen per
// installation: while one is set every call above goes to it instead of the LMDB engine.
struct RecordManagerRoute {
    std::int16_t (*call)(std::uint16_t operation, PositionBlock& positionBlock, void* dataBuffer,
                         std::uint32_t& dataLength, void* keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber,
                         const ClientId& clientId) = nullptr;
    // Whether the client has a transaction open there (it commits on its own, in one step).
    bool (*inTransaction)(const ClientId& clientId) = nullptr;
    // Why its last call that answered status::IoError failed, in its own words.
    std::string (*reason)() = nullptr;
};
// nullptr puts the LMDB engine back.
void setRecordManagerRoute(const RecordManagerRoute* route);
const RecordManagerRoute* recordManagerRoute();
// The reason behind the last status::IoError of the routed record manager (empty without one).
std::string lastCallReason();

class IntentJournal;
// For a commit that also covers other stores (xBase tables): the after-images of this
// client's open transaction go into the caller's journal, unless the files it wrote and the
// caller's `others` make fewer than two (no journal is written then). The caller commits the
// journal and then ends the transaction as usual (EndTransaction), which then only commits
// each file.
std::int16_t addTransactionToJournal(const ClientId& clientId, IntentJournal& journal, int others = 0);

}  // namespace qv::data::keyed
