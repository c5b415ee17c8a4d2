#pragma once
// TQELForm: every form of a Windows-style program. It owns its window and components,
// keeps the link to its program, and takes the private messages (2025 ...) through which
// controls and commands hand work to the interpreter after their own event has returned.

#include "core/program/program_seams.h"
#include "screens/forms/widget_component.h"
#include "screens/routines/routine_scope.h"

#include <QWidget>

class QMenuBar;

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::core {
class TPrgData;
}

namespace qv::ui {

class TQELForm;

// What the forms need of the program runner (installed by program start).
struct FormProgramHooks {
    std::function<void(std::int32_t)> runWinPrgLoc;
    std::function<bool()> checkBoolRetValue;
    std::function<void(core::TPrgData*)> freeProgram;
    std::function<void(const std::string&)> runNewPrg;
    std::function<void(const std::string&)> runOldPrg;
    std::function<bool(TQELForm&)> closeQuery;   // OnCloseQuery; true allows the close
    std::function<void(TQELForm&)> activated;    // OnActivate
};
FormProgramHooks& formProgramHooks();

// The private messages of program forms.
inline constexpr std::uint32_t kMsgQuitPrg = 2025;
inline constexpr std::uint32_t kMsgCheckPre = 2026;
inline constexpr std::uint32_t kMsgDoOnDisplay = 2027;
inline constexpr std::uint32_t kMsgDoChainPrg = 2028;
inline constexpr std::uint32_t kMsgDoResizeForm1 = 2029;
inline constexpr std::uint32_t kMsgDoRefresh = 2030;
inline constexpr std::uint32_t kMsgDoRunRtn = 2031;
inline constexpr std::uint32_t kMsgDoPopupMenu = 2032;

class FormWindow;

class TQELForm final : public StoredComponent, public core::ProgramForm {
public:
    TQELForm();
    ~TQELForm() override;

    static const ComponentTable& table();

    // core::ProgramForm
    std::string formName() const override { return name(); }
    bool enabled() const override;
    void enable() override;
    void bringToFront() override;
    // BorderIcons as bits: 1 system menu, 2 minimise, 4 maximise, 8 help.
    std::uint32_t borderIcons() const override;
    void setBorderIcons(std::uint32_t icons);
    void setStayOnTop();
    bool postChain(bool windowsStyle) override;

    QWidget* window() const;
    QMenuBar* menuBar() const;
    QWidget* widget() const override;
    QWidget* childHost() const override;

    // Components in creation order (the form itself not among them); found by name
    // without regard to case.
    FormComponent* findComponent(std::string_view name) const;
    const std::vector<std::unique_ptr<FormComponent>>& components() const { return components_; }
    FormComponent& adopt(std::unique_ptr<FormComponent> c);
    // Drops every component (before a form is loaded again).
    void clearComponents();

    // Posts one of the private messages; it runs when the current event has returned.
    void post(std::uint32_t message, std::int64_t wparam = 0, std::int64_t lparam = 0);
    void handleMessage(std::uint32_t message, std::int64_t& wparam, std::int64_t lparam);
    // Posts a routine that runs only once the routine running now has returned.
    void postAfterRoutine(std::int32_t position);

    void loaded() override;
    // The form's menu bar from its Menu property.
    void applyMenu();
    // Sets the position by ScreenPos (ConvertPos).
    void ConvertPos();
    void showForm();
    // Sizes the window so that its client area is ClientWidth x ClientHeight.
    void fitClient();
    // Closes the window without asking (the program's end releases its forms).
    void release();

    // Fields of the class.
    std::int32_t ClosePrgLoc = -1;
    core::TPrgData* PrgDataHldr = nullptr;
    core::TPrgData* LocalPrgData = nullptr;
    bool ModalForm = false, MainForm = false, FormModified = false, InOnDisplay = false;
    std::string ProgramName, DFMName, SetFocusVal;
    bool StdNavKeyTraps = false;
    FormComponent* ActiveNavigator = nullptr;
    // The control entered last and the one before it; the component clicked last.
    FormComponent* LastFld = nullptr;
    FormComponent* PreFldHldr = nullptr;
    std::string LastClickObj;
    int Tag() const { return static_cast<int>(intValue("Tag")); }
    void setTag(int tag) { values["Tag"] = core::StreamValue::ofInteger(tag); }
    bool noRefresh() const { return boolValue("No_Refresh"); }

private:
    friend class FormWindow;
    FormWindow* window_;  // owned: deleted later, as it may be in one of its own events
    bool shownOnce_ = false;
    std::vector<std::unique_ptr<FormComponent>> components_;
};

// The form loader: builds the components of a stream's root object into the form. The
// root's class may be any form class; its properties are the form's.
bool loadFormTree(TQELForm& form, const core::StreamTree& tree, std::string& error);

// A form's window may be gone while messages for it are still queued.
TQELForm* formOfWindow(QObject* window);

}  // namespace qv::ui
