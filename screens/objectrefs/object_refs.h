#pragma once
// The 32-bit references programs hold to programs and forms (LOAD_PRG, FORM_PTR, USE_FORM):
// small numbers handed out per object, since a pointer does not fit in a program's integer.
// A reference says nothing about whether its object still lives; callers check that.

#include <cstdint>

namespace qv::ui {

// The object's reference (the same one each time); 0 for none.
std::int32_t referenceOf(const void* object);
// The object a reference was handed out for, nullptr when unknown or forgotten.
void* referenced(std::int32_t reference);
// The object is gone: its reference no longer names anything.
void forgetReference(const void* object);

}  // namespace qv::ui
