#pragma once
// Flowing HTML pages: each page's texts as a table (a row for each line height, a column
// for each strip of the column spacing), then its pictures and bar codes in page order.

#include "reports/devices/html_pages.h"

namespace qv::reports {

class HtmlSink final : public HtmlPages {
public:
    using HtmlPages::HtmlPages;

protected:
    std::string body(const Page& page) override;
};

}  // namespace qv::reports
