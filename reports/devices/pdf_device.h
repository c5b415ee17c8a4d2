#pragma once
// PDF files of a report: one PDF page per report page, drawn as the report is laid out, so
// the memory of one page serves any length. Text stays text. The file is written beside its
// final name and takes that name only when complete: a failure leaves nothing under it.

#include "platform/result.h"
#include "reports/engine/page_sink.h"

#include <filesystem>
#include <memory>

namespace qv::reports {

class PdfSink final : public PageSink {
public:
    explicit PdfSink(std::filesystem::path file);
    ~PdfSink() override;

    void begin(const DocumentInfo& info) override;
    void page(const Page& page) override;

    // After the run: the file under its name, or why not (nothing is left under the name).
    platform::Result<void> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::reports
