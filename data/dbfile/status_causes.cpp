/*
 * Turns a status number into a fixed sentence, with one function and one table for each of the two
 * number sets. Both first check the disk, but only for the codes listed in their if, and then
 * search their table with find.
 */
#include "data/dbfile/status_causes.h"

#include "data/keyed/record_manager.h"
#include "data/pagecheck/disk_space.h"
#include "data/xbase/xbase_codes.h"

namespace qv::data {

namespace {

constexpr const char* kDiskFull = "The disk is full.";

struct CauseText {
    std::int32_t number;
    const char* text;
};

// Gives the text of the first entry with this number, or nullptr when the table has none. Callers
// must test for nullptr before they build a std::string, which may not be constructed from a null
// pointer.
const char* find(const CauseText* table, std::size_t size, std::int32_t number) {
    for (std::size_t i = 0; i < size; ++i)
        if (table[i].number == number) return table[i].text;
    return nullptr;
}

}  // namespace

std::string keyedStatusCause(std::int32_t status, const std::string& path) {
    namespace st = keyed::status;
    static constexpr CauseText kTexts[] = {
        {st::IoError, "The file could not be read or written."},
        {st::FileNotOpen, "The file is not open."},
        {st::DuplicateKey, "A record with this key is there already."},
        {st::FileNotFound, "The file is not there."},
        {st::DiskFull, kDiskFull},
        {st::CreateIoError, "The file could not be created."},
        {st::TransactionError, "The transaction could not be completed."},
        {st::AccessDenied, "Access to the file was denied."},
        {st::Conflict, "Another user changed the record since it was read."},
        {st::RecordLocked, "Another user holds the record."},
        {st::FileLocked, "Another user holds the file."},
    };
    // A write cut short says only that it failed; a disk with no room left is why.
    if ((status == st::IoError || status == st::CreateIoError || status == st::TransactionError) &&
        pagecheck::diskNearlyFull(path))
        return kDiskFull;
    // DiskFull itself is answered from the table, without a look at the disk.
    const char* text = find(kTexts, std::size(kTexts), status);
    return text ? text : "";
}

std::string tableCodeCause(std::int32_t code, const std::string& path) {
    static constexpr CauseText kTexts[] = {
        {xbase::r4locked, "Another user holds a lock on the table."},
        {xbase::e4open, "The file could not be opened (missing, denied or in exclusive use)."},
        {xbase::e4create, "The file could not be created."},
        {xbase::e4read, "The file could not be read."},
        {xbase::e4write, "The file could not be written."},
        {xbase::e4data, "The table's header or a record is damaged."},
        {xbase::e4memo, "The memo file is missing or damaged, or a memo could not be written."},
        {xbase::e4index, "The production index is missing or damaged, or could not be written."},
        {xbase::e4lock, "The operating system refused a lock."},
        {xbase::e4trans, "The transaction could not be completed."},
        {xbase::e4exclusive, "The table must be opened by nobody else for this."},
    };
    // Codes outside this list keep their own text even on a full disk: with no room left, e4write
    // gives the disk-full sentence, while e4read still says that the file could not be read.
    if ((code == xbase::e4write || code == xbase::e4memo || code == xbase::e4index || code == xbase::e4create ||
         code == xbase::e4trans) &&
        pagecheck::diskNearlyFull(path))
        return kDiskFull;
    const char* text = find(kTexts, std::size(kTexts), code);
    return text ? text : "";
}

}  // namespace qv::data
