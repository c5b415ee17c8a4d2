/*
 * Opens the dictionary tables of a directory and answers the compiler's look-ups from them.
 * Opening starts the table library, sets the shared dictionary path, opens the tables and only
 * then builds the look-ups; destruction closes the tables before the library goes. The look-ups
 * share one table manager and move its current record, so each result must be read before the next
 * search.
 */
#include "developer/compile/installed_dictionary.h"

#include "data/dictionary/cb_mgr.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"
#include "data/xbase/table_library.h"

namespace qv::ui {

bool DictionaryLookups::findField(std::string_view name, Field& out) const {
    if (!data::FindField(cb_, name, out.spec)) return false;
    // The buffer name is read from the record that the search made current, so no other search may
    // come between.
    out.bufferName = data::rtrim(cb_.GetFiledictStr(1));
    out.xbase = data::FindDBFFldName(cb_, name);
    out.dbfStart = out.xbase ? static_cast<std::uint16_t>(cb_.GetFileDBFInt(5)) : 0;
    return true;
}

bool DictionaryLookups::findKey(std::string_view name, Key& out) const {
    const std::int32_t n = data::GetKeyNum(cb_, name);
    // The key number must fit one byte; without the upper limit 256 would be stored as 0.
    if (n <= 0 || n > 255) return false;
    out.number = static_cast<std::uint8_t>(n);
    return true;
}

std::vector<DictionaryLookups::Field> DictionaryLookups::fieldsOfBuffer(std::string_view bufferName) const {
    // The names first, in offset order: each look-up below moves the table's current record.
    std::vector<std::string> names;
    data::TCBInternal& h = cb_.FiledictHandle;
    if (!h.FileOpen || !cb_.FFiledictRecord.DictBuffName) return {};
    const std::string wanted = data::rtrim(data::upper(bufferName));
    if (wanted.empty()) return {};
    // Buffer name and offset 0 together form the starting key from which the loop steps through
    // the buffer's fields.
    data::TCBMgr::assignKey(h, cb_.FFiledictRecord.DictBuffName, wanted);
    data::TCBMgr::assignKeyInt(h, cb_.FFiledictRecord.DictOffset, 0);
    int stat = cb_.FindCBRecRT(h, 'M', 1);
    // The walk ends at the first record of another buffer or when the search reports a nonzero
    // status.
    while (stat == 0 && data::rtrim(cb_.GetFiledictStr(1)) == wanted) {
        names.push_back(data::rtrim(cb_.GetFiledictStr(2)));
        stat = cb_.FindCBRecRT(h, 'N', 1);
    }
    std::vector<Field> out;
    for (const auto& n : names) {
        Field f;
        // A blank name, or one the look-up cannot find, is left out, so the result can be shorter
        // than the list of names.
        if (!n.empty() && findField(n, f)) out.push_back(std::move(f));
    }
    return out;
}

struct InstalledDictionary::State {
    data::xbase::CODE4* c4 = nullptr;
    std::unique_ptr<data::TCBMgr> cb;
};

std::unique_ptr<InstalledDictionary> InstalledDictionary::open(const std::filesystem::path& directory,
                                                               std::string& error) {
    std::unique_ptr<InstalledDictionary> d(new InstalledDictionary);
    d->state_ = std::make_unique<State>();
    d->state_->c4 = data::xbase::code4init();
    if (!d->state_->c4) {
        error = "the table library could not start";
        return nullptr;
    }
    d->state_->cb = std::make_unique<data::TCBMgr>(d->state_->c4);
    std::string dir = directory.string();
    // An empty directory stays empty, since adding the slash would turn it into the root.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    data::DataDictPath = dir;
    std::string missing;
    if (!data::OpenDictFiles(*d->state_->cb, missing)) {
        error = missing;
        return nullptr;   // the destructor closes what was opened
    }
    d->lookups_ = std::make_unique<DictionaryLookups>(*d->state_->cb);
    return d;
}

InstalledDictionary::~InstalledDictionary() {
    if (!state_) return;
    if (state_->cb) data::CloseDictFiles(*state_->cb);
    // The manager was built on the library handle, so it goes before the handle is released.
    state_->cb.reset();
    if (state_->c4) data::xbase::code4initUndo(state_->c4);
}

}  // namespace qv::ui
