/*
 * Keeps the windowed part out of the process until a program needs it. registerWindowedFamilies
 * puts a small generated function in each table slot the part would fill; calling one loads the
 * part, finds the real handler in a private table and runs it. takeWindowedFamilies then swaps
 * those entries for the real handlers. The service objects follow two policies: the printer and
 * the file chooser load the part when called, while the printing windows and the conversion
 * progress use it only if it is already there.
 */
#include "screens/programstart/windowed_entries.h"

#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "library/output/print_engine.h"
#include "core/services/printer_services.h"
#include "data/store/store_chooser.h"
#include "library/functions/system/system_functions.h"
#include "library/functions/xbasefiles/xbase_file_functions.h"
#include "screens/programstart/windowed_part.h"

#include <array>
#include <string>
#include <utility>

namespace qv::ui {

namespace {

// What the part registers; a test holds these to the part's own registrations.
constexpr std::uint16_t kCommands[] = {11,  197, 200, 209, 210, 211, 212, 213, 214, 215, 216, 217,
                                       218, 219, 221, 224, 225, 226, 227, 228, 229, 230, 233};
// A number the part registers but these lists omit gets no entry, so calling it would not load the
// part. A number listed but not registered by the part ends in the error thrown by the entry.
constexpr std::uint16_t kFunctions[] = {169, 170, 207, 210, 220, 222, 223, 224, 232, 250, 262, 325};

// The part's handlers, as its families registered them (once, as the part comes in).
core::Dispatch& partTables(WindowedPart& part) {
    // One table serves the whole process and is filled from the first part passed in. The flag is
    // set before fillTables runs, so a nested call during the filling gets the table as it stands
    // instead of filling it again.
    static core::Dispatch tables;
    static bool filled = false;
    if (!filled) {
        filled = true;
        part.fillTables(tables);
    }
    return tables;
}

// Named apart from loadedWindowedPart on purpose: this one loads the part and can throw, the other
// only looks.
WindowedPart& loadPart() { return windowedPart(); }

// One instance exists per command number, since a handler takes no argument that could tell it
// which number was called. For number 217, commandEntry<217> loads the part and runs the handler
// the part registered as 217. A missing handler raises a RunError, which the command loop reports
// before stopping the program.
template <std::size_t N>
void commandEntry() {
    core::CommandHandler h = partTables(loadPart()).command(N);
    if (!h) throw core::RunError::direct("The windowed part has no command " + std::to_string(N) + ".");
    h();
}

// The same scheme as commandEntry, with the call's operands and result holder passed on untouched,
// so the caller cannot tell the first call from later ones.
template <std::size_t N>
void functionEntry(lang::TFuncOps& fo) {
    core::FunctionHandler h = partTables(loadPart()).function(N);
    if (!h) throw core::RunError::direct("The windowed part has no function " + std::to_string(N) + ".");
    h(fo);
}

// Expands the index pack into the addresses of commandEntry<0>, commandEntry<1> and so on, which
// makes the array position equal to the command number.
template <std::size_t... I>
constexpr std::array<core::CommandHandler, sizeof...(I)> commandEntries(std::index_sequence<I...>) {
    return {&commandEntry<I>...};
}
template <std::size_t... I>
constexpr std::array<core::FunctionHandler, sizeof...(I)> functionEntries(std::index_sequence<I...>) {
    return {&functionEntry<I>...};
}

// Covers the full range of numbers, not just the listed ones, so that kCommandEntries[n] can be
// indexed directly. The addresses also serve takeWindowedFamilies as the mark of a slot that still
// holds an entry.
constexpr auto kCommandEntries = commandEntries(std::make_index_sequence<core::kProcArraySize>());
constexpr auto kFunctionEntries = functionEntries(std::make_index_sequence<core::kFuncArraySize>());

// The printer draws through Qt: the part comes in with the first request.
class WindowedPrinter final : public core::PrinterServices {
public:
    std::string PrinterName() override { return part().PrinterName(); }
    bool BeginDoc(std::string_view title, bool raw) override { return part().BeginDoc(title, raw); }
    void EndDoc() override { part().EndDoc(); }
    void NewPage() override { part().NewPage(); }
    std::int32_t SetFont(std::string_view name, std::int32_t size, bool bold) override {
        return part().SetFont(name, size, bold);
    }
    void SetFontSize(std::int32_t size) override { part().SetFontSize(size); }
    std::int32_t AverageCharWidth() override { return part().AverageCharWidth(); }
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override { part().TextOut(x, y, text); }
    void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                  std::int32_t color) override {
        part().DrawLine(x1, y1, x2, y2, penWidth, color);
    }
    void DrawRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                  std::int32_t color) override {
        part().DrawRect(x1, y1, x2, y2, penWidth, color);
    }
    std::int32_t PassThrough(std::string_view bytes) override { return part().PassThrough(bytes); }
    std::int32_t PageHeight() override { return part().PageHeight(); }

private:
    // Asked for on each call instead of being stored, so installing the printer object does not
    // load the part.
    static core::PrinterServices& part() { return loadPart().printer(); }
};

// The windows of printing. Before the part is in there is no Qt application, and without one
// its windows answer as a run without windows does; only the archive previewer makes one.
class WindowedPrintUi final : public core::PrintUi {
public:
    // Without the part the base class gives the answer, through a qualified call that bypasses
    // this override. The methods below with a result do the same, and those without one do
    // nothing.
    char ChoosePrintWhere(core::TPrgData& prg, bool reportMode) override {
        if (WindowedPart* p = loadedWindowedPart()) return p->printUi().ChoosePrintWhere(prg, reportMode);
        return PrintUi::ChoosePrintWhere(prg, reportMode);
    }
    void DisplayList(core::TPrgData& prg, std::int32_t pageCount) override {
        if (WindowedPart* p = loadedWindowedPart()) p->printUi().DisplayList(prg, pageCount);
    }
    std::int32_t CreateProgressBar(core::TPrgData& prg, std::int32_t left, std::int32_t top, std::int32_t width,
                                   std::int32_t max) override {
        if (WindowedPart* p = loadedWindowedPart()) return p->printUi().CreateProgressBar(prg, left, top, width, max);
        return PrintUi::CreateProgressBar(prg, left, top, width, max);
    }
    void StepProgressBar(std::int32_t handle) override {
        if (WindowedPart* p = loadedWindowedPart()) p->printUi().StepProgressBar(handle);
    }
    void FreeProgressBar(std::int32_t handle) override {
        if (WindowedPart* p = loadedWindowedPart()) p->printUi().FreeProgressBar(handle);
    }
    bool ConfirmPrint() override {
        if (WindowedPart* p = loadedWindowedPart()) return p->printUi().ConfirmPrint();
        return PrintUi::ConfirmPrint();
    }
    bool PrintTextLines(const std::vector<std::string>& lines, std::string_view font, std::int32_t size) override {
        if (WindowedPart* p = loadedWindowedPart()) return p->printUi().PrintTextLines(lines, font, size);
        return PrintUi::PrintTextLines(lines, font, size);
    }
};

class WindowedFMgrDialog final : public data::FMgrDialog {
public:
    // A choice among items needs a window, so this loads the part instead of falling back to a
    // default.
    std::optional<std::string> run(const std::string& caption, const std::string& label,
                                   const std::vector<std::string>& items) override {
        return loadPart().fileMgrDialog().run(caption, label, items);
    }
};

// The progress window shows only while a Qt application exists.
class WindowedConversionProgress final : public lang::ConversionProgress {
public:
    // A conversion alone must not bring the part in, so without it the three calls have no effect.
    void begin(std::string_view caption, std::string_view fileName, std::int64_t total) override {
        if (WindowedPart* p = loadedWindowedPart()) p->conversionProgress().begin(caption, fileName, total);
    }
    void advance(std::int64_t recordNumber) override {
        if (WindowedPart* p = loadedWindowedPart()) p->conversionProgress().advance(recordNumber);
    }
    void end() override {
        if (WindowedPart* p = loadedWindowedPart()) p->conversionProgress().end();
    }
};

}  // namespace

std::span<const std::uint16_t> windowedCommandNumbers() { return kCommands; }
std::span<const std::uint16_t> windowedFunctionNumbers() { return kFunctions; }

void registerWindowedFamilies(core::Dispatch& tables) {
    // With the part already loaded its handlers go straight into the caller's table and no entries
    // are needed.
    if (WindowedPart* part = loadedWindowedPart()) {
        part->fillTables(tables);
        return;
    }
    for (std::uint16_t n : kCommands) tables.registerCommand(n, kCommandEntries[n]);
    for (std::uint16_t n : kFunctions) tables.registerFunction(n, kFunctionEntries[n]);
    // The forms' menu operations: the part's own replace these as it comes in.
    auto& menus = lang::formMenuOps();
    // Loading the part and filling its table is expected to replace addItem, so the operation is
    // fetched again from formMenuOps() for the second call. Holding on to the old value would lead
    // back into this lambda. The two operations below work the same way.
    menus.addItem = [](const std::string& parent, const std::string& name, const std::string& caption,
                       const std::string& shortcut) {
        partTables(loadPart());
        return lang::formMenuOps().addItem(parent, name, caption, shortcut);
    };
    menus.attachPopup = [](const std::string& button, const std::string& popup) {
        partTables(loadPart());
        return lang::formMenuOps().attachPopup(button, popup);
    };
    menus.createPopup = [](const std::string& name) {
        partTables(loadPart());
        return lang::formMenuOps().createPopup(name);
    };
}

void takeWindowedFamilies(core::Dispatch& tables, WindowedPart& part) {
    // Taken from the private table, so the part's families are not registered again over numbers
    // that other families have claimed.
    core::Dispatch& own = partTables(part);
    // Only entries still in place: a family registered after the part's keeps its number.
    for (std::uint16_t n : kCommands)
        if (tables.ProcArray[n] == kCommandEntries[n]) tables.ProcArray[n] = own.ProcArray[n];
    for (std::uint16_t n : kFunctions)
        if (tables.FuncArray[n] == kFunctionEntries[n]) tables.FuncArray[n] = own.FuncArray[n];
}

void installWindowedSeams() {
    // Function-level statics live until the process ends, so the plain pointers handed to the
    // setters stay valid after this function returns. Building these objects does not load the
    // part.
    static WindowedPrinter printer;
    static WindowedPrintUi printUi;
    static WindowedFMgrDialog chooser;
    static WindowedConversionProgress progress;
    core::setPrinterServices(&printer);
    core::setPrintUi(&printUi);
    data::setFileMgrDialog(&chooser);
    lang::setConversionProgress(&progress);
}

void uninstallWindowedSeams() {
    // The pointers are withdrawn first, so that nothing reaches the part's windows through them
    // while they close. The part is only looked up here, because shutting down must not load it.
    core::setPrintUi(nullptr);
    core::setPrinterServices(nullptr);
    data::setFileMgrDialog(nullptr);
    lang::setConversionProgress(nullptr);
    if (WindowedPart* p = loadedWindowedPart()) p->closeWindows();
}

}  // namespace qv::ui
