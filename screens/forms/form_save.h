#pragma once
// A live form as a component stream: every component with the properties whose values
// differ from its class's defaults (as the designer stores them), the kept event bindings,
// and the components added while the program ran.

#include "core/streams/stream_tree.h"

namespace qv::ui {

class TQELForm;

core::StreamTree liveFormTree(const TQELForm& form);

}  // namespace qv::ui
