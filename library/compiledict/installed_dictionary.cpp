/*
 * Opens a data dictionary together with a table library instance of its own, and offers it as the
 * compiler's lookups. State holds three layers, each using the one before: library, reader,
 * lookups. The reference from lookups() is valid only while the InstalledDictionary lives.
 */
#include "library/compiledict/installed_dictionary.h"

#include "library/compiledict/dictionary_for_compiler.h"
#include "data/dictionary/cb_mgr.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/xbase/table_library.h"

namespace qv::data {

struct InstalledDictionary::State {
    xbase::CODE4* c4 = nullptr;
    std::unique_ptr<TCBMgr> cb;
    std::unique_ptr<DictionaryForCompiler> lookups;
};

InstalledDictionary::InstalledDictionary() : state_(std::make_unique<State>()) {}

std::unique_ptr<InstalledDictionary> InstalledDictionary::open(const std::filesystem::path& directory,
                                                               std::string& error) {
    std::unique_ptr<InstalledDictionary> d(new InstalledDictionary);
    State& s = *d->state_;
    s.c4 = xbase::code4init();
    if (!s.c4) {
        error = "the table library could not start";
        return nullptr;
    }
    s.cb = std::make_unique<TCBMgr>(s.c4);
    std::string dir = directory.string();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // A global, and one that is not put back on closing; it has to be set before OpenDictFiles
    // runs.
    DataDictPath = dir;
    std::string missing;
    if (!OpenDictFiles(*s.cb, missing)) {
        error = missing;
        return nullptr;   // the destructor closes what was opened
    }
    s.lookups = std::make_unique<DictionaryForCompiler>(*s.cb);
    return d;
}

InstalledDictionary::~InstalledDictionary() {
    // Taken down in reverse order: lookups refer to the reader, and the reader to the library. The
    // tests cover an open that stopped halfway.
    state_->lookups.reset();
    if (state_->cb) CloseDictFiles(*state_->cb);
    state_->cb.reset();
    if (state_->c4) xbase::code4initUndo(state_->c4);
}

const lang::CompileDictionary& InstalledDictionary::lookups() const { return *state_->lookups; }

}  // namespace qv::data
