// The screen painter's side of a screen's program code: the source editor's pages that belong
// to a screen, the attached code travelling with the screen, and the event-label stubs.
#include "developer/painter/screen_painter.h"

#include "developer/editor/source_pages.h"
#include "developer/painter/choose_source.h"
#include "developer/painter/design_surface.h"
#include "developer/painter/object_inspector.h"
#include "developer/painter/painter_tables.h"
#include "developer/painter/screen_page.h"
#include "developer/painter/source_stubs.h"
#include "platform/host.h"
#include "screens/forms/menu_components.h"

#include <QMetaObject>

#include <filesystem>
#include <fstream>

namespace qv::ui::dev {

namespace fs = std::filesystem;
using core::StreamValue;
namespace text = painter_text;

// Drops the directory and everything from the first dot of the file name: "C:\APPS\ORDERS.V2.X"
// gives "FormSource_ORDERS". Screens with the same base name in different directories therefore
// share one page name.
std::string TSPFrm::attachedPageName(const std::string& screenName) const {
    std::string file = screenName;
    if (auto slash = file.find_last_of("/\\"); slash != std::string::npos) file = file.substr(slash + 1);
    if (auto dot = file.find('.'); dot != std::string::npos) file = file.substr(0, dot);
    return "FormSource_" + file;
}

// Callers go on to use the current page after a true result, so they depend on FindPage making the
// page it finds current. False also covers a missing source editor, which lets callers use
// env_.sources without a check of their own once this has succeeded.
bool TSPFrm::ActivateSourcePage(const std::string& name) {
    if (!env_.sources || name.empty()) return false;
    if (env_.sources->FindPage(name)) return true;
    // A source named without its extension.
    return name.find('.') == std::string::npos && env_.sources->FindPage(name + ".SRC");
}

// A named source file is tried first; the attached code is the fallback, looked up under the
// screen name held in the form's Hint.
bool TSPFrm::ShowScreenSource(Page& p) {
    const std::string source = p.form->textValue("SourceFile");
    bool found = false;
    keepStatus([&] {
        if (!source.empty() && ActivateSourcePage(source))
            found = true;
        else if (p.form->boolValue("SourceAttached"))
            found = ActivateSourcePage(attachedPageName(p.form->textValue("Hint")));
    });
    return found;
}

// Does nothing when the source is already open. Any extension other than .SRC gets .SRC added, so
// "ORDERS" becomes "ORDERS.SRC" and "A.TXT" becomes "A.TXT.SRC".
void TSPFrm::OpenScreenSource(const std::string& sourceName, const std::string& screenName) {
    if (ActivateSourcePage(sourceName) || !env_.sources) return;
    const fs::path dir = fs::path(screenName).parent_path();
    std::string file = sourceName;
    if (upperText(fs::path(file).extension().string()) != ".SRC") file += ".SRC";
    const std::string path = upperText(file);
    fs::path full = dir / path;
    std::error_code ec;
    // The name is upper-cased; the file on disk may be spelt otherwise.
    if (!fs::exists(full, ec) && fs::exists(dir / file, ec)) full = dir / file;
    // With the file manager in use, the upper-cased name is opened without a directory and the
    // disk is not checked. Otherwise the file must exist beside the screen.
    const bool store = env_.fileMgrInUse && env_.fileMgrInUse() && env_.store;
    if (!store && !fs::exists(full, ec)) {
        platform::host().showMessage({"", "The source file for the screen form loaded does not exist at the expected location and will not be loaded.",
                                      platform::MsgButtons::Ok, platform::MsgIcon::None});
        return;
    }
    env_.sources->OpenPage(store ? path : full.string());
}

void TSPFrm::CreateAttachedSource(const std::string& screenName) {
    if (!env_.sources) return;
    const std::string page = attachedPageName(screenName);
    env_.sources->OpenPage(page);
    // The 11 characters cut off are the "FormSource_" prefix, which leaves the screen's base name;
    // the two must change together.
    env_.sources->SetCurrentText("// Attached source code from:" + page + "\n\n#WinForm " + page.substr(11) + "\n");
}

void TSPFrm::LoadAttachedSource(const std::string& screenName, const std::string& code) {
    if (!env_.sources) return;
    env_.sources->OpenPage(attachedPageName(screenName));
    env_.sources->SetCurrentText(code);
    // Has to come after the text is set, so that freshly loaded code does not count as an edit.
    env_.sources->SetCurrentModified(false);
}

// Hands over the page's text and marks the page unmodified, since the caller now holds the code.
// An empty result can mean that no page is open or that the page is empty.
std::string TSPFrm::TakeAttachedSource(const std::string& screenName) {
    if (!ActivateSourcePage(attachedPageName(screenName))) return {};
    std::string code = env_.sources->CurrentText();
    env_.sources->SetCurrentModified(false);
    return code;
}

// Edits are dropped here without being saved; a caller that wants them takes them with
// TakeAttachedSource first.
void TSPFrm::CloseAttachedSource(const std::string& screenName) {
    if (!ActivateSourcePage(attachedPageName(screenName))) return;
    env_.sources->SetCurrentModified(false);
    env_.sources->ClosePage();
}

bool TSPFrm::AttachedSourceModified(const std::string& screenName) {
    bool modified = false;
    // The page must be current before its modified flag is read. A page that is not open counts as
    // unmodified.
    keepStatus([&] { modified = ActivateSourcePage(attachedPageName(screenName)) && env_.sources->currentModified(); });
    return modified;
}

std::optional<std::string> TSPFrm::chooseSourcePage() {
    TCSFForm dialog(env_.sources ? env_.sources->PageCaptions() : std::vector<std::string>{}, this);
    // Queued, so the hook runs once exec has started its event loop; a direct call would run
    // before the dialog is up.
    if (chooseHook_) QMetaObject::invokeMethod(&dialog, [this, &dialog] { chooseHook_(dialog); }, Qt::QueuedConnection);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().empty()) return std::nullopt;
    return dialog.chosen();
}

// Works in three steps: get the screen's source page on top, asking for one if the screen names
// none, then collect the stubs for the selected object, then write the text back if it grew. The
// form itself and a component on it take different branches, because only the form's events are
// also stored as properties here.
void TSPFrm::AddObjectEvents1Click() {
    Page* p = current();
    FormComponent* c = SelectedComponent();
    if (!p || !c || !env_.sources) return;
    TQELForm& f = *p->form;
    if (!f.textValue("SourceFile").empty() || f.boolValue("SourceAttached")) {
        if (!ShowScreenSource(*p)) {
            platform::host().showMessage({"", std::string(text::kSourceNotLoaded1) + f.textValue("SourceFile") + text::kSourceNotLoaded2,
                                          platform::MsgButtons::Ok, platform::MsgIcon::None});
            return;
        }
    } else {
        auto chosen = chooseSourcePage();
        if (chosen) {
            f.setProperty("SourceFile", StreamValue::ofString(*chosen));
            keepStatus([&] { ActivateSourcePage(*chosen); });
        }
        // Still empty when the choice was cancelled, and then nothing is changed.
        if (f.textValue("SourceFile").empty()) return;
    }
    std::vector<std::string> lines = splitLines(env_.sources->CurrentText());
    // Joined from the split lines, not taken from the editor, so that a mere difference in line
    // ends does not look like a change at the end.
    const std::string before = joinLines(lines);
    if (c == &f) {
        const std::string screen = painterAnsi(pcScreenForms_->tabText(pcScreenForms_->currentIndex()));
        // The labels are built from the screen's name, so an unsaved screen has to get its name
        // first.
        if (screen == text::kNewScreen) {
            platform::host().showMessage({"", text::kSaveFirst, platform::MsgButtons::Ok, platform::MsgIcon::None});
            return;
        }
        std::vector<EventStub> stubs;
        for (const auto& [prop, event, retTrue] : {std::tuple{"OpenFiles", "OnOpenFiles", false}, {"OnStart", "OnStart", false},
                                                    {"OnClose", "OnClose", true}}) {
            // An event that already has a label keeps it and gets no stub. On a screen ORDERS with
            // only OnStart set, the stubs are ORDERS.OnOpenFiles and ORDERS.OnClose.
            if (!f.textValue(prop).empty()) continue;
            const std::string label = screen + "." + event;
            stubs.push_back({label, retTrue, false, false});
            f.setProperty(prop, StreamValue::ofString(label));
        }
        appendStubs(lines, stubs);
        markModified();
    } else {
        StubSubject s{c->className(), c->name(), {}, {}};
        if (const auto cols = c->getProperty("Columns"); cols && upperText(c->className()) == "TQELDATAGRID")
            for (const auto& item : cols->items) {
                std::string name;
                for (const auto& prop : item.properties)
                    if (core::sameStreamName(prop.name, "Name")) name = prop.value.bytes();
                // A column without a Name adds an empty entry, so the list keeps one entry per
                // column.
                s.columnNames.push_back(name);
            }
        if (auto* menu = dynamic_cast<MenuComponent*>(c)) {
            // A std::function, because the lambda calls itself for submenus. Each item is listed
            // before its own children, and the menu component itself is not listed.
            std::function<void(const FormComponent&)> walk = [&](const FormComponent& item) {
                for (const FormComponent* child : item.children) {
                    s.menuItems.push_back(child->name());
                    walk(*child);
                }
            };
            walk(*menu);
        }
        appendStubs(lines, componentEvents(s));
    }
    const std::string after = joinLines(lines);
    if (after != before) env_.sources->SetCurrentText(after);
    inspector_->refresh();
}

// Needs a saved screen, since the new file takes the screen's path with the extension .SRC. An
// existing file at that path is overwritten.
bool TSPFrm::CreateBasicSourceFile() {
    Page* p = current();
    if (!p || ScreenName_ == text::kNewScreen || !env_.sources) return false;
    fs::path src(ScreenName_);
    src.replace_extension(".SRC");
    const std::string base = screenBaseName(ScreenName_);
    {
        // The inner block closes the stream before the file is opened in the editor. Binary mode
        // keeps the written "\r\n" as it is.
        std::ofstream out(src, std::ios::binary | std::ios::trunc);
        out << "//" << base << "\r\n\r\n#WinForm " << base << "\r\n\r\n";
        if (!out.flush()) {
            platform::host().showMessage({"", "An error occurred while creating the file: " + src.string(), platform::MsgButtons::Ok,
                                          platform::MsgIcon::None});
            return false;
        }
    }
    keepStatus([&] { OpenScreenSource(src.filename().string(), ScreenName_); });
    p->surface->select({});
    // Selecting the form makes AddObjectEvents1Click take its form branch, and the SourceFile set
    // next spares the user the question for a source page.
    SelectedComponent_ = p->form->name();
    p->form->setProperty("SourceFile", StreamValue::ofString(src.filename().string()));
    keepStatus([&] { AddObjectEvents1Click(); });
    // Comes last, so that the saved screen holds both SourceFile and the event labels just set.
    SaveScreen();
    return true;
}

}  // namespace qv::ui::dev
