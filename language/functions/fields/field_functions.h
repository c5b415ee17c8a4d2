#pragma once
// The field, array and pointer functions: types, sizes and names of fields, field counts,
// array elements and searches, pointers to fields and storage, and storage that a program
// allocates for a field while it runs.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerFieldFunctions(core::Dispatch& tables);

}  // namespace qv::lang
