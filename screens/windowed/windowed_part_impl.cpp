// The plug-in's part: what the run time asks of windows, answered with Qt.
#include "screens/programstart/windowed_part.h"

#include "screens/gridbind/grid_forms.h"
#include "core/interpreter/dispatch.h"
#include "screens/cellview/base_form_view.h"
#include "screens/datadialogs/convert_form.h"
#include "screens/datadialogs/file_mgr_form.h"
#include "screens/forms/form_application.h"
#include "screens/forms/form_functions.h"
#include "screens/forms/form_menus.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/qel_form.h"
#include "screens/mainform/windowed_run.h"
#include "screens/printing/qt_print_ui.h"
#include "screens/printing/qt_printer.h"
#include "screens/programstart/program_screen_services.h"
#include "screens/windowed/form_commands.h"
#include "screens/windowed/form_programs.h"
#include "screens/windowed/web_browser_part.h"
#include "platform/qt/window_registry.h"

#include <QCoreApplication>

namespace qv::ui {

namespace {

// Adapter between the run time's WindowedPart interface and the free functions of the windowed
// code. The object has no fields, so what lasts between calls lives behind those functions, in
// Qt's application object and in the window registry. Messages name their receiver by a window
// value, which the registry turns into a QObject at the moment of the call.
class QtWindowedPart final : public WindowedPart {
public:
    // The ui:: is needed: a bare runWindows would find this member and call itself without end.
    // The same holds for the other forwards that share their target's name.
    int runWindows(int argc, char** argv) override { return ui::runWindows(argc, argv); }
    void installHooks() override { installFormProgramHooks(); }
    void fillTables(core::Dispatch& tables) override {
        registerFormCommands(tables);
        registerFormFunctions(tables);
        // The data grid's commands, EXPORTGRID over the integration stand-in, and its form classes.
        registerDataGrid(tables);
        registerWebBrowser();
    }
    void installBaseFormView() override { cellview::installBaseFormView(); }

    core::ScreenServices& formScreens() override { return formScreenServices(); }
    core::PrinterServices& printer() override { return qtPrinter(); }
    core::PrintUi& printUi() override { return qtPrintUi(); }
    // Built at the first request and then shared by all callers until the process exits.
    data::FMgrDialog& fileMgrDialog() override {
        static QtFMgrDialog chooser;
        return chooser;
    }
    lang::ConversionProgress& conversionProgress() override { return conversionProgressWindow(); }
    void closeWindows() override { conversionProgressWindow().end(); }

    bool ensureFormApplication() override { return ui::ensureFormApplication(); }
    bool runFormsUntilDone(int (*runningPrograms)()) override { return ui::runFormsUntilDone(runningPrograms); }
    void endFormApplication() override { ui::endFormApplication(); }
    bool hasApplication() override { return QCoreApplication::instance() != nullptr; }
    // Returns before the message is handled. Qt's queue takes ownership of the event, so it must
    // come from new; for a window the registry does not find, the message is dropped.
    void postMessage(const platform::WindowMessage& m) override {
        if (QObject* receiver = platform::windowRegistry().find(m.window))
            QCoreApplication::postEvent(receiver, new platform::WindowMessageEvent(m));
    }
    // Handles the message before returning. Here Qt does not take ownership, so the event can sit
    // on the stack and its result be read afterwards. A result of 0 can also mean that no window
    // was found.
    std::int64_t sendMessage(const platform::WindowMessage& m) override {
        QObject* receiver = platform::windowRegistry().find(m.window);
        if (!receiver) return 0;
        platform::WindowMessageEvent event(m);
        QCoreApplication::sendEvent(receiver, &event);
        return event.result;
    }
    void pumpEvents() override { QCoreApplication::processEvents(); }

    MainFormOutcome startWithMainForm(core::TPrgData& prg, const std::string& formName, bool chained,
                                      core::TPrgData* caller) override {
        return ui::startWithMainForm(prg, formName, chained, caller);
    }
    bool popupMenuPending(core::TPrgData& prg) override { return ui::popupMenuPending(prg); }
    bool isForm(const core::ProgramForm& form) override { return dynamic_cast<const TQELForm*>(&form) != nullptr; }
    // Queues the quit message; a form that is not a TQELForm is left alone.
    void postQuit(core::ProgramForm& form) override {
        if (auto* f = dynamic_cast<TQELForm*>(&form)) f->post(kMsgQuitPrg);
    }
};

}  // namespace

}  // namespace qv::ui

// C linkage keeps the symbol's name unmangled for lookup by name. The caller gets a pointer to a
// static object and must not delete it.
extern "C" qv::ui::WindowedPart* qv7_windowed_part() {
    static qv::ui::QtWindowedPart part;
    return &part;
}
