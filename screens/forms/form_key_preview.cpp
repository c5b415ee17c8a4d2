#include "screens/forms/form_key_preview.h"

#include "controls/widgets/qt_bridge.h"
#include "core/program/live_programs.h"
#include "core/traps/key_preview.h"
#include "core/traps/key_traps.h"
#include "core/traps/trap_operations.h"
#include "screens/forms/application_filter.h"
#include "screens/forms/qel_form.h"

#include <QApplication>
#include <QKeyEvent>

namespace qv::ui {

namespace {

class FormKeyPreview final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Once per key: where the focus takes it, not again as it passes up to the parents.
        if (!w || (QApplication::focusWidget() && w != QApplication::focusWidget())) return false;
        TQELForm* form = formOfWindow(w->window());
        if (!form) return false;
        core::TPrgData* prg = form->PrgDataHldr;
        if (!prg || !core::isLiveProgram(prg) || !prg->WinPrg || !core::keyPreviewOn(*prg)) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const std::int32_t trap = core::GetTrapNum(virtualKey(key), shiftSet(key.modifiers()));
        if (trap < 1 || !core::ChkTrap(*prg, trap)) return false;
        const core::TTrap t = core::GetTrap(*prg, trap);
        auto* current = dynamic_cast<TQELForm*>(prg->WinForm);
        if (t.Status != core::TTrapStatus::tsGosub || t.LblLoc < 0 || !current) return false;
        current->post(kMsgDoRunRtn, t.LblLoc, 0);
        // The control still gets the key, as it did when the form only looked first.
        return false;
    }
};

}  // namespace

void installFormKeyPreview() { installApplicationFilter<FormKeyPreview>(); }

}  // namespace qv::ui
