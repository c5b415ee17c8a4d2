#pragma once
// Writes a report archive page by page as the report is laid out; like the PDF file, it is
// written beside its name and takes the name only when complete.

#include "platform/result.h"
#include "reports/engine/page_sink.h"

#include <filesystem>
#include <memory>

namespace qv::reports {

class ArchiveSink final : public PageSink {
public:
    explicit ArchiveSink(std::filesystem::path file);
    ~ArchiveSink() override;

    void begin(const DocumentInfo& info) override;
    void page(const Page& page) override;

    platform::Result<void> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::reports
