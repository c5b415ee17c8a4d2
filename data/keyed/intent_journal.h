#pragma once
// The intent journal that makes one transaction over several files (keyed files and xBase
// tables) happen whole or not at all, also when the process is killed inside its commit.
//
// How a commit goes:
//   1. Every xBase table of the transaction is synced; its before-image journal (.TBI) gets a
//      line naming this intent journal. Every keyed file's changes are still in its own open
//      LMDB write transaction; their after-images (each touched record's stored value or its
//      absence, and the file's counters) are copied into the intent journal.
//   2. The journal is written under a temporary name (.TXN), synced, and a pointer file
//      (.TXP) naming it is written into every other directory that holds a participant.
//   3. The journal is renamed to its final name (.TXJ) and the directory synced. This rename,
//      once synced, is the commit point: a commit that fails before it is undone and reported
//      failed (a rename whose sync failed is taken back); one that fails after it is reported
//      done and completed from the journal.
//   4. Each keyed file's LMDB transaction commits; the tables' before-image journals are
//      removed; then the pointers and the intent journal itself.
// While the writer lives it holds an open-file-description lock on its journal and
// pointers, so a reader can tell a dead writer's files from a live one's.
//
// Recovery (at the open of a keyed file or an xBase table, for the directory it is in):
//   - A .TXJ of a dead writer is completed: its after-images are written into each keyed
//     file (idempotent: each record is put or removed as the image says, its key entries
//     following), the tables' before-image journals it names are removed (their tables
//     already hold the committed changes), then the journal goes.
//   - A .TXN or .TXP of a dead writer whose journal never reached its final name is
//     removed: nothing was committed, the keyed files never saw the changes, and the
//     tables' before-image journals undo theirs as for any transaction that did not end.
//   - A before-image journal that names an intent journal which exists is never undone.
//   - Before anything is applied the whole journal is checked: every entry's checksum, and
//     every file it names. A keyed file must be the one the transaction wrote (its inode and
//     stored layout as the journal recorded them) and a before-image journal one of the
//     writer's; each must be in the journal's own directory or in one that holds the
//     writer's pointer to it. A journal that fails is refused whole and set aside.
//
// Format: "QVTXJ2", the counts of keyed files and table journals and the header's check;
// each entry its length, its bytes and its check (CRC-32, taken on from the check before);
// an end mark. A journal of the first format ("QVTXJ1", no checks) is still read.
//
// Limits: a record changed by another process between the crash and the recovery is
// overwritten by the committed image (the crashed writer held the transaction lock until
// it died, so only a process that already had the file open can get in between).

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::data::keyed {

struct RecordImage {
    std::uint32_t id = 0;
    std::optional<std::string> stored;  // change counter + bytes, as the records database holds them; none: removed
};

struct MetaImage {
    std::string key;
    std::optional<std::string> value;
};

// Which file the transaction wrote: recovery writes only into a file that still answers to it.
struct FileIdentity {
    std::uint64_t inode = 0;
    std::uint32_t layoutCheck = 0;  // of the file's stored layout
};

// The identity a journal records for a keyed file as it is now; false when it is not one.
bool keyedFileIdentity(const std::string& path, FileIdentity& out);

struct KeyedFileImage {
    std::string path;
    std::optional<FileIdentity> identity;  // none in a journal of the first format
    std::vector<MetaImage> meta;
    std::vector<RecordImage> records;
};

class IntentJournal {
public:
    IntentJournal() = default;
    ~IntentJournal();  // an unfinished journal's temporary files go; a committed one stays
    IntentJournal(const IntentJournal&) = delete;
    IntentJournal& operator=(const IntentJournal&) = delete;

    void addKeyedFile(KeyedFileImage image);
    void addTableJournal(const std::filesystem::path& tableFile, const std::filesystem::path& beforeImages);
    // Files that take part: a journal is needed only from two on.
    int participants() const { return static_cast<int>(keyed_.size() + tables_.size()); }
    // The final name, fixed once the first participant is known (in its directory).
    const std::filesystem::path& path();

    bool write(std::string& why);   // steps 2 (temporary name, pointers)
    bool commit(std::string& why);  // step 3
    bool committed() const { return committed_; }
    void finish();                  // the journal and its pointers go (after step 4)
    // After the commit point a file that could not take its changes (a full disk) does not
    // undo the commit: the writer lets go of its journal and the recovery completes it now
    // if it can, else at the next open. True when it is complete.
    bool completeByRecovery();

    const std::vector<KeyedFileImage>& keyedFiles() const { return keyed_; }
    const std::vector<std::filesystem::path>& tableJournals() const { return tableJournals_; }

    // Reads a journal; nullopt when it is not one, not whole or fails its checks, with why
    // and the files its entries that did read name.
    struct Contents {
        std::vector<KeyedFileImage> keyed;
        std::vector<std::filesystem::path> tableJournals;
    };
    static std::optional<Contents> read(const std::filesystem::path& journal, std::string* why = nullptr,
                                        std::vector<std::string>* named = nullptr);
    static std::optional<Contents> decode(std::string_view bytes, std::string* why = nullptr,
                                          std::vector<std::string>* named = nullptr);

private:
    std::string encode() const;
    std::vector<std::filesystem::path> directories() const;

    std::vector<KeyedFileImage> keyed_;
    std::vector<std::filesystem::path> tables_;
    std::vector<std::filesystem::path> tableJournals_;
    std::filesystem::path path_, temp_;
    std::vector<std::filesystem::path> pointers_;
    std::vector<int> fds_;
    bool committed_ = false;
};

// Names in a directory that recovery looks at.
inline constexpr const char* kIntentExtension = ".TXJ";
inline constexpr const char* kIntentTempExtension = ".TXN";
inline constexpr const char* kIntentPointerExtension = ".TXP";

// A journal that fails its checks, or names a file that is not one of its transaction's, is
// refused whole: nothing of it is applied, and it is renamed aside with this suffix, so that
// the next open goes on while the evidence stays.
inline constexpr const char* kRefusedSuffix = "-refused";

// The entries of a directory whose names begin with prefix (in any case when asked), read
// without a path for every other entry: recovery looks at every open.
std::vector<std::filesystem::path> entriesStartingWith(const std::filesystem::path& directory, std::string_view prefix,
                                                       bool anyCase);

// Completes every committed transaction of a dead writer whose journal lives in, or points
// into, this directory; removes what dead writers left of commits that never happened.
// Returns why journals were refused (empty when none was).
std::string recoverTransactionsIn(const std::filesystem::path& directory);
// Completes one committed transaction when its writer is dead; true when its journal is
// gone afterwards (completed now or before), false when it stays (writer alive, or a file
// it names cannot be written yet) or was refused (why in refused).
bool recoverTransaction(const std::filesystem::path& journal, std::string* refused = nullptr);
// Renames a refused journal aside; its new name.
std::filesystem::path setJournalAside(const std::filesystem::path& journal);

// For tests: called at each step of a commit with its name, so that a test can end the
// process exactly there.
using CommitStepHook = void (*)(const char* step);
void setCommitStepHook(CommitStepHook hook);
void commitStep(const char* step);

}  // namespace qv::data::keyed
