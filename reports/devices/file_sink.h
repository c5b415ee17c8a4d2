#pragma once
// A page sink that makes files: after the run, finish() gives them their names or says why
// not (and then nothing is left under them).

#include "platform/result.h"
#include "reports/engine/page_sink.h"

namespace qv::reports {

class FileSink : public PageSink {
public:
    virtual platform::Result<void> finish() = 0;
};

}  // namespace qv::reports
