/*
 * Each call is passed on to a DictView held by reference, which must outlive this object; while
 * that view's store is not open, look-ups find nothing and saves and removals return false.
 */
#include "developer/logic/dict_compile_store.h"

#include "developer/logic/dict_view.h"

namespace qv::ui::dev {

bool DictCompileStore::exists(const std::string& name) { return dict_.FindFMFile(name); }

std::optional<std::string> DictCompileStore::load(const std::string& name) { return dict_.LoadFromFM(name); }

bool DictCompileStore::save(const std::string& name, const std::string& type, std::string_view bytes) {
    return dict_.SaveToFM(name, type, bytes);
}

bool DictCompileStore::remove(const std::string& name) { return dict_.DeleteFromFM(name); }

std::vector<std::string> DictCompileStore::entriesOfType(const std::string& type) { return dict_.entriesOfType(type); }

}  // namespace qv::ui::dev
