#pragma once
// The before-image journal of a transaction, one file per table and process beside the
// table (STEM_<pid>.TBI): a header with the record count at the start, then one entry per
// record the transaction changed (its bytes before the first change) or appended. A
// before-image is written before its record is touched, so a journal undoes what reached the
// table when the process dies; append entries may wait in memory while the count that would
// name the appended records is held there too (the start count undoes them). Only the header is synced (at the table's first change): the commit syncs the
// table once before the journal goes, so a machine crash loses no committed transaction, but
// may keep part of an open one's changes to records that existed before it.
//
// Second format ("QVTBI2"): the header also holds the table's inode and a check of the
// header; every entry is followed by its check (CRC-32 of the entry, taken on from the check
// before it). A journal that fails a check, is cut inside an entry, or was written for
// another table is refused whole: the table is not touched, the journal is set aside and the
// open says why. A journal of the first format ("QVTBI1") is read as it always was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::data::xbase {

struct SharedTable;

struct JournalHeaderBytes {
    char magic[8];  // "QVTBI1" and two zero bytes
    std::uint8_t startCount[4];
    std::uint8_t recordLength[2];
    std::uint8_t reserved[2];
};
static_assert(sizeof(JournalHeaderBytes) == 16);
// The second format's header goes on with the table's inode and the header's check.
inline constexpr std::size_t kJournalHeaderSize = sizeof(JournalHeaderBytes) + 8 + 4;
inline constexpr std::size_t kJournalCheckSize = 4;

struct JournalEntryBytes {
    char kind;  // 'B' before-image (record bytes follow), 'A' appended, 'J' the intent journal
                // of a commit over several files (its name follows, recNo bytes long)
    std::uint8_t recNo[4];
};
static_assert(sizeof(JournalEntryBytes) == 5);

// Undoes one journal on the table. With liveIndex the index follows record by record;
// otherwise the caller rebuilds it.
// A journal refused answers e4data, with why in refused.
int restoreFromJournal(SharedTable& table, const std::filesystem::path& journal, bool liveIndex,
                       std::string* refused = nullptr);
std::vector<std::filesystem::path> journalsOf(const SharedTable& table);
// The intent journal a before-image journal was tied to at its commit, if any.
std::optional<std::filesystem::path> intentOf(const std::filesystem::path& journal, std::size_t width);

}  // namespace qv::data::xbase
