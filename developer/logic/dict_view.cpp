/*
 * The database session behind the dictionary is owned here, and table rows are turned into plain
 * strings for the rest of the developer. open builds the session in steps and close undoes them in
 * reverse; the listing calls return empty results while it is closed. Listings walk an index with
 * FindCBRecRT, where 0 means a record was found, and they move the shared table position. The
 * store calls depend on that position too, so each one finds its own record before reading or
 * writing.
 */
#include "developer/logic/dict_view.h"

#include "library/compiledict/dictionary_for_compiler.h"
#include "data/dictionary/cb_mgr.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/store/file_mgr_store.h"
#include "data/store/store_chooser.h"
#include "data/xbase/julian_date.h"
#include "data/xbase/table_library.h"
#include "core/shared/file_names.h"
#include "platform/host.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace qv::ui::dev {

// The members depend on one another in this order: cb is built on c4, and lookups on cb. open is
// set last, once the whole chain exists.
struct DictView::State {
    data::xbase::CODE4* c4 = nullptr;
    std::unique_ptr<data::TCBMgr> cb;
    std::unique_ptr<data::DictionaryForCompiler> lookups;
    bool open = false;
};

DictView::DictView() : s_(std::make_unique<State>()) {}
DictView::~DictView() { close(); }

// Any earlier session is closed first, so a failed open leaves the view closed rather than on the
// old dictionary.
bool DictView::open(const std::string& dictPath, bool useFileMgr, std::string& failedPath) {
    close();
    s_->c4 = data::xbase::code4init();
    if (!s_->c4) {
        // No table has been tried yet, so the dictionary directory itself is reported.
        failedPath = dictPath;
        return false;
    }
    s_->cb = std::make_unique<data::TCBMgr>(s_->c4);
    // The directory and the store flag reach OpenDictFiles through globals, not arguments, so they
    // must be set before the call.
    data::DataDictPath = dictPath;
    data::UseFileMgr = useFileMgr;
    if (!data::OpenDictFiles(*s_->cb, failedPath)) {
        close();
        return false;
    }
    s_->lookups = std::make_unique<data::DictionaryForCompiler>(*s_->cb);
    s_->open = true;
    return true;
}

// The order matters: lookups refers to the manager, closing the files needs the manager, and the
// manager was built on c4, which therefore goes last. The null checks let this run on a view that
// was never opened, half opened or already closed.
void DictView::close() {
    s_->lookups.reset();
    if (s_->cb) data::CloseDictFiles(*s_->cb);
    s_->cb.reset();
    if (s_->c4) data::xbase::code4initUndo(s_->c4);
    s_->c4 = nullptr;
    s_->open = false;
}

bool DictView::isOpen() const { return s_->open; }
// Null until open succeeds. The view keeps ownership, so this pointer and the one from manager()
// are not to be held across open or close.
const lang::CompileDictionary* DictView::lookups() const { return s_->lookups.get(); }
data::TCBMgr* DictView::manager() const { return s_->cb.get(); }

std::vector<DictFileEntry> DictView::files() {
    std::vector<DictFileEntry> out;
    if (!s_->open) return out;
    auto& cb = *s_->cb;
    for (int rc = cb.FindCBRecRT(cb.FilelocHandle, 'F', 1); rc == 0; rc = cb.FindCBRecRT(cb.FilelocHandle, 'N', 1)) {
        DictFileEntry e{data::rtrim(cb.GetFilelocStr(2)), data::rtrim(cb.GetFilelocStr(1))};
        const auto first = e.fileName.find_first_not_of(' ');
        // rtrim leaves leading blanks, which are cut here so that the duplicate test compares bare
        // names; a name of blanks alone becomes empty.
        e.fileName = first == std::string::npos ? "" : e.fileName.substr(first);
        bool listed = false;
        // The whole list is searched, so duplicates are caught even when they are not neighbours.
        for (const auto& f : out) listed = listed || f.fileName == e.fileName;
        if (!listed) out.push_back(std::move(e));
    }
    return out;
}

std::vector<DictFieldRow> DictView::fields(const std::string& bufferName) {
    std::vector<DictFieldRow> out;
    if (!s_->open) return out;
    auto& cb = *s_->cb;
    // The name must have the index's fixed width, or the offset part would land in the wrong
    // columns: "cust" becomes "CUST" and four blanks, and the five-character offset follows.
    const std::string padded = data::padRight(data::upper(bufferName), 8);
    // At or after offset 0: a buffer whose first field lies further on still lists from it.
    cb.FiledictHandle.KeyBufferCB = padded + "    0";
    // The search may stop on another buffer's record when this one has no fields, so the name is
    // compared on the first hit as well as on each later one.
    for (int rc = cb.FindCBRecRT(cb.FiledictHandle, 'Z', 1); rc == 0 && data::padRight(cb.GetFiledictStr(1), 8) == padded;
         rc = cb.FindCBRecRT(cb.FiledictHandle, 'N', 1)) {
        out.push_back({data::rtrim(cb.GetFiledictStr(2)), data::rtrim(cb.GetFiledictStr(4)),
                       std::to_string(cb.GetFiledictInt(5)), std::to_string(cb.GetFiledictInt(6)),
                       std::to_string(cb.GetFiledictInt(7)), data::rtrim(cb.GetFiledictStr(8)),
                       data::rtrim(cb.GetFiledictStr(9))});
    }
    return out;
}

std::vector<std::string> DictView::keys(const std::string& bufferName) {
    std::vector<std::string> out;
    if (!s_->open) return out;
    auto& cb = *s_->cb;
    const std::string padded = data::padRight(data::upper(bufferName), 8);
    // The key holds just the padded buffer name, with nothing after it; as in fields(), the
    // comparison ends the walk at the next buffer.
    cb.FileknumHandle.KeyBufferCB = padded;
    for (int rc = cb.FindCBRecRT(cb.FileknumHandle, 'Z', 1); rc == 0 && data::padRight(cb.GetFileKnumStr(1), 8) == padded;
         rc = cb.FindCBRecRT(cb.FileknumHandle, 'N', 1))
        out.push_back(data::rtrim(cb.GetFileKnumStr(2)));
    return out;
}

bool DictView::storeOpen() const { return s_->open && s_->cb->FileMgrHandle.FileOpen; }

bool DictView::FindFMFile(const std::string& name) { return storeOpen() && data::FindMgrFile(*s_->cb, name); }

std::optional<std::string> DictView::LoadFromFM(const std::string& name) {
    std::string bytes;
    // The find must come first: the load takes no name and reads from the record the find left
    // current.
    if (!FindFMFile(name) || !data::LoadStreamFromCBFld(*s_->cb, bytes)) return std::nullopt;
    return bytes;
}

namespace {

std::string withoutDirectory(const std::string& name) {
    // Either kind of slash or a drive colon ends the directory part, so "C:\SRC\MENU.SRC" and
    // "C:MENU.SRC" both give "MENU.SRC".
    const std::size_t cut = name.find_last_of(":\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace

bool DictView::SaveToFM(const std::string& name, const std::string& type, std::string_view bytes) {
    if (!storeOpen() || data::rtrim(name).empty()) return false;
    auto& cb = *s_->cb;
    const data::TFileMgrRecord& r = cb.FileMgrRecord;
    data::xbase::DATA4* table = cb.FileMgrHandle.FCBFile;
    // A missing column is refused before the table is touched.
    if (!r.FileName || !r.FileExt || !r.FileCurr || !r.FileLUD || !r.FileLUT) return false;
    // A deleted entry of that name is taken back rather than shadowed by a second row.
    const data::MgrRow row = data::FindMgrRow(cb, name);
    // True for a deleted row as well, since that row is recalled and rewritten, not appended.
    const bool found = row != data::MgrRow::Absent;
    if (row == data::MgrRow::Deleted) data::xbase::d4recall(table);
    if (!found) {
        // Upper case, as every look-up asks: an entry stored otherwise would never be found again.
        const std::string base = withoutDirectory(name);
        // An extension in the name wins over the type: "menu.inc" saved as "SRC" is stored as MENU
        // and INC, while "menu" becomes MENU and SRC.
        std::string ext = data::upper(core::ExtractFileExtOnly(base));
        if (ext.empty()) ext = data::upper(type);
        data::xbase::d4appendStart(table, 0);
        data::xbase::d4blank(table);
        data::xbase::f4assign(r.FileName, data::upper(core::ExtractFileNameOnly(base)));
        data::xbase::f4assign(r.FileExt, ext);
    }
    // The length is passed along, so zero bytes in the contents do not cut them short. On failure
    // nothing is written or appended by the final step.
    if (data::xbase::f4memoAssignN(r.FileCurr, bytes.data(), bytes.size()) != 0) return false;
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::host().now());
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the additions.
    const long julian = data::xbase::julianFromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    data::xbase::f4assign(r.FileLUD, data::xbase::date4assign(julian));
    // The time is kept as seconds since midnight: 14:30:05 is 52205.
    data::xbase::f4assignLong(r.FileLUT, local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec);
    return (found ? data::xbase::d4write(table, -1) : data::xbase::d4append(table)) == 0;
}

bool DictView::DeleteFromFM(const std::string& name) { return storeOpen() && data::DeleteMgrFile(*s_->cb, name); }

namespace {

// The store's entries whose extension is exactly `type`, named by `show`(name, extension).
template <class Show>
std::vector<std::string> entriesWithExtension(data::TCBMgr& cb, const std::string& type, Show show) {
    std::vector<std::string> out;
    auto& h = cb.FileMgrHandle;
    for (int rc = cb.FindCBRecRT(h, 'F', 0); rc == 0; rc = cb.FindCBRecRT(h, 'N', 0)) {
        // Rows marked deleted can remain in the table until it is packed, so they are passed over
        // here.
        if (data::xbase::d4deleted(h.FCBFile)) continue;
        const std::string ext = data::rtrim(data::TCBMgr::colStr(h, cb.FileMgrRecord.FileExt));
        // The comparison is case-sensitive; both callers upper-case the type first.
        if (ext == type) out.push_back(show(data::rtrim(data::TCBMgr::colStr(h, cb.FileMgrRecord.FileName)), ext));
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<std::string> DictView::saveChoices(const std::string& type) {
    if (!storeOpen()) return {};
    const std::string t = data::upper(type);
    // Sources list with their libraries, shown with the extension; other types by name.
    if (t == "SRC") return data::ListStoreFiles(*s_->cb, "SRC");
    return entriesWithExtension(*s_->cb, t, [](const std::string& name, const std::string&) { return name; });
}

std::vector<std::string> DictView::entriesOfType(const std::string& type) {
    if (!storeOpen()) return {};
    return entriesWithExtension(*s_->cb, data::upper(type),
                                [](const std::string& name, const std::string& ext) { return name + "." + ext; });
}

// The type goes on as given, and the list comes back in the order ListStoreFiles returns it.
std::vector<std::string> DictView::loadChoices(const std::string& type) {
    if (!storeOpen()) return {};
    return data::ListStoreFiles(*s_->cb, type);
}

}  // namespace qv::ui::dev
