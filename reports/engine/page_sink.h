#pragma once
// Pages leave the engine one at a time, so a report of any length needs the memory of one
// page. A run that needs the page count first makes a pass into a discarding sink.

#include "reports/engine/page.h"

#include <string>
#include <vector>

namespace qv::reports {

struct DocumentInfo {
    std::string documentName;
    std::string printerName;
    Coord paperWidth = 0, paperHeight = 0;
    Orientation orientation = Orientation::poPortrait;
    int copies = 1;
};

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void begin(const DocumentInfo& info) { (void)info; }
    virtual void page(const Page& page) = 0;
    virtual void end(int pageCount) { (void)pageCount; }
};

// Keeps every page: for tests and small previews.
class CollectingSink final : public PageSink {
public:
    void begin(const DocumentInfo& i) override { info = i; }
    void page(const Page& p) override { pages.push_back(p); }
    void end(int count) override { pageCount = count; }

    DocumentInfo info;
    std::vector<Page> pages;
    int pageCount = -1;
};

// Counts pages and forgets them.
class DiscardingSink final : public PageSink {
public:
    void page(const Page&) override { ++pages; }
    int pages = 0;
};

}  // namespace qv::reports
