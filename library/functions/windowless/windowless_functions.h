#pragma once
// ENCRYPT (251), REPLACE (265) and WIDGET (269): of the forms' family, but needing no window,
// so that a batch run that calls them does not take the windowed part in.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerWindowlessFunctions(core::Dispatch& tables);

}  // namespace qv::lang
