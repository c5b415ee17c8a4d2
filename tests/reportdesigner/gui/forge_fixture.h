#pragma once
// The report designer started as rptforge starts it, with the nine parameters the developer
// builds, on an installation with a small sales dictionary, and a recording host.

#include "reportdesigner/gui/design_surface.h"
#include "reportdesigner/gui/designer_window.h"
#include "reportdesigner/gui/forge_main_form.h"
#include "reportdesigner/gui/object_inspector.h"
#include "tests/apps/runtime/installation.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"

#include <QAction>
#include <QPoint>

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qv::test {

// SALES (buffer SAL): REGION A 8, CUSTNAME A 20, AMOUNT N 10.2.
data::DictionaryContent salesDictionary();

// The nine parameters as the developer passes them for this installation.
std::vector<std::string> developerArguments(const Installation& inst);

class ForgeTest : public ::testing::Test {
protected:
    ForgeTest();
    ~ForgeTest() override;

    // Starts the designer with these parameters and shows it.
    ui::forge::ForgeApp start(const std::vector<std::string>& args);
    ui::forge::ForgeApp startFromDeveloper() { return start(developerArguments(inst)); }

    // The designer's parts once a template is open.
    ui::forge::TDsgnrFrm& designer() const;
    ui::forge::DesignSurface& surface() const;
    // Clicks the palette's button for a kind, then the surface at `at` (surface pixels).
    void place(const char* kind, QPoint at) const;
    // Where to click in the body of the band with that caption class, at (x, y) pixels into it.
    QPoint inBand(reports::ClassId band, int x = 10, int y = 4) const;
    void clickAt(QPoint at, Qt::KeyboardModifiers mods = {}) const;
    // Clicks the inspector's ellipsis of a property.
    void ellipsis(const std::string& property) const;
    // Types into the inspector's editor of a property and presses Return.
    void typeInto(const std::string& property, const std::string& text) const;
    // Runs `step` on the next modal dialog once it shows.
    static void onModal(std::function<void(QWidget*)> step);
    // Picks a field in the dictionary lookup by double-clicking its row.
    static void pickField(const std::string& field);
    void trigger(const char* action) const;

    RecordingHost host;
    Installation inst;
    ui::forge::TRptForgeForm* form = nullptr;
    ui::forge::ForgeApp app;

private:
    std::filesystem::path cwd_;
    platform::ScopedHost scoped_;
};

std::vector<std::string> boxTexts(const RecordingHost& host);

}  // namespace qv::test
