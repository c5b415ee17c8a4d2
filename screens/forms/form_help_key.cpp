/*
 * Shows a form's help when F1 is pressed without modifiers. An application-wide event filter finds
 * the form of the focused widget, gives way if the program handles the key by its own trap, and
 * otherwise passes the help file, keyword and context on to the platform's viewer. The filter does
 * not consume the key, so the focused control still receives it.
 */
#include "screens/forms/form_help_key.h"

#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/startup/run_time_settings.h"
#include "core/traps/trap_operations.h"
#include "platform/desktop/help_viewer.h"
#include "screens/forms/application_filter.h"
#include "screens/forms/qel_form.h"

#include <QApplication>
#include <QKeyEvent>

#include <cctype>
#include <filesystem>

namespace qv::ui {

namespace {

std::string textProperty(const FormComponent& c, std::string_view name) {
    const auto v = c.getProperty(name);
    return v ? streamText(*v).value_or(std::string()) : std::string();
}

// A missing or non-numeric property reads as 0, which the caller takes to mean that no context is
// set.
std::int64_t intProperty(const FormComponent& c, std::string_view name) {
    const auto v = c.getProperty(name);
    return v ? streamInt(*v).value_or(0) : 0;
}

// The named component whose window holds the focus.
const FormComponent* focusedComponent(const TQELForm& form, const QWidget* focus) {
    // The first match wins. Unnamed components are passed over, so focus inside one can still
    // count for a named component around it.
    for (const auto& c : form.components()) {
        const QWidget* w = c->widget();
        if (w && !c->name().empty() && (w == focus || w->isAncestorOf(focus))) return c.get();
    }
    return nullptr;
}

void showFormHelp(TQELForm& form, const QWidget* focus) {
    const std::string& global = core::runTimeSettings().GloHelpFileName;
    // A global help file overrides the form's own and is written into the form, where it remains
    // after this call.
    if (!global.empty()) form.setProperty("HelpFile", core::StreamValue::ofString(global));
    std::string file = textProperty(form, "HelpFile");
    if (file.empty()) return;
    std::string keyword;
    std::int64_t context = 0;
    if (const FormComponent* c = focusedComponent(form, focus)) {
        keyword = textProperty(*c, "HelpKeyword");
        context = intProperty(*c, "HelpContext");
    }
    // Keyword and context fall back to the form separately: a component with only a keyword is
    // shown with that keyword and the form's context.
    if (keyword.empty()) keyword = textProperty(form, "HelpKeyword");
    if (context == 0) context = intProperty(form, "HelpContext");
    std::string ext = std::filesystem::path(file).extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A WinHelp file is the application's, beside the run time.
    if (ext == ".HLP") file = (std::filesystem::path(core::runTimeSettings().ExePath) / file).string();
    while (!keyword.empty() && keyword.front() == ' ') keyword.erase(keyword.begin());
    platform::showHelpFile(file, keyword, context ? std::optional<std::int32_t>(static_cast<std::int32_t>(context)) : std::nullopt);
}

class FormHelpKey final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // Auto-repeat is ignored so that holding F1 down asks for help once.
        if (key.key() != Qt::Key_F1 || key.modifiers() != Qt::NoModifier || key.isAutoRepeat()) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Once per key: where the focus takes it.
        if (!w || (QApplication::focusWidget() && w != QApplication::focusWidget())) return false;
        TQELForm* form = formOfWindow(w->window());
        if (!form) return false;
        if (core::TPrgData* prg = form->PrgDataHldr; prg && core::isLiveProgram(prg)) {
            // A trap 1 set to a subroutine with a valid label means the program answers the key
            // itself, so no help is shown over it.
            const core::TTrap t = core::GetTrap(*prg, 1);
            if (t.Status == core::TTrapStatus::tsGosub && t.LblLoc >= 0) return false;
        }
        showFormHelp(*form, w);
        return false;
    }
};

}  // namespace

void installFormHelpKey() { installApplicationFilter<FormHelpKey>(); }

}  // namespace qv::ui
