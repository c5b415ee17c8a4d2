#pragma once
// Layered HTML pages: every drawing command an absolutely placed element of the page, at
// 96 pixels an inch; pictures, bar codes and check boxes as pictures beside the page.

#include "reports/devices/html_pages.h"

namespace qv::reports {

class HtmlLayerSink final : public HtmlPages {
public:
    using HtmlPages::HtmlPages;

protected:
    std::string body(const Page& page) override;
};

}  // namespace qv::reports
