#pragma once
// Pages to show or print again, one at a time, by index from 0.

#include "platform/result.h"
#include "reports/engine/page_sink.h"

namespace qv::reports {

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    virtual const DocumentInfo& document() const = 0;
    virtual platform::Result<Page> page(int index) const = 0;
};

}  // namespace qv::reports
