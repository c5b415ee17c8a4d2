#pragma once
// The windows of printing: the Print Where dialog, the List to Screen viewer, progress bars
// and the print dialog of PRINT_TEXT. Without a display (the offscreen platform, a batch
// run) they answer as the engine's default does: the viewer closes at once.

#include "library/output/print_engine.h"

#include <map>
#include <memory>

class QProgressBar;

namespace qv::ui {

class QtPrintUi final : public core::PrintUi {
public:
    QtPrintUi();
    ~QtPrintUi() override;
    char ChoosePrintWhere(core::TPrgData& prg, bool reportMode) override;
    void DisplayList(core::TPrgData& prg, std::int32_t pageCount) override;
    std::int32_t CreateProgressBar(core::TPrgData& prg, std::int32_t left, std::int32_t top, std::int32_t width,
                                   std::int32_t max) override;
    void StepProgressBar(std::int32_t handle) override;
    void FreeProgressBar(std::int32_t handle) override;
    bool ConfirmPrint() override;
    bool PrintTextLines(const std::vector<std::string>& lines, std::string_view font, std::int32_t size) override;

private:
    std::map<std::int32_t, std::unique_ptr<QProgressBar>> bars_;
    std::int32_t nextBar_ = 1;
};

// The printer and the windows of printing, for the run time's start-up.
// The windows of printing, one per process.
QtPrintUi& qtPrintUi();

void installPrinting();
void uninstallPrinting();

}  // namespace qv::ui
