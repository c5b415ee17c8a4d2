/*
 * Keeps two maps in step, object to number and number to object, so that a reference can be looked
 * up from either side. referenceOf fills both on first use and forgetReference clears both.
 */
#include "screens/objectrefs/object_refs.h"

#include <unordered_map>

namespace qv::ui {

namespace {

struct Table {
    std::unordered_map<const void*, std::int32_t> byObject;
    std::unordered_map<std::int32_t, const void*> byReference;
    std::int32_t next = 1;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

std::int32_t referenceOf(const void* object) {
    if (!object) return 0;
    Table& t = table();
    if (auto it = t.byObject.find(object); it != t.byObject.end()) return it->second;
    // forgetReference gives no number back, so a new object at a forgotten address gets a fresh
    // reference.
    const std::int32_t ref = t.next++;
    t.byObject.emplace(object, ref);
    t.byReference.emplace(ref, object);
    return ref;
}

void* referenced(std::int32_t reference) {
    Table& t = table();
    auto it = t.byReference.find(reference);
    return it == t.byReference.end() ? nullptr : const_cast<void*>(it->second);
}

void forgetReference(const void* object) {
    Table& t = table();
    auto it = t.byObject.find(object);
    if (it == t.byObject.end()) return;
    // Needs the iterator, so it comes before the erase that invalidates it.
    t.byReference.erase(it->second);
    t.byObject.erase(it);
}

}  // namespace qv::ui
