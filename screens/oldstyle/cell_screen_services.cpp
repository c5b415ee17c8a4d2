/*
 * Sends each screen request to the side that can serve it: refreshes and messages go by whether
 * the current program has windows, list questions by whether an old-style list runs, and window
 * requests straight to the base screen's cell windows. The second half writes that screen out as
 * text. programScreenEnding first tells the observer, then appends the dump to a file if one is
 * configured.
 */
#include "screens/oldstyle/cell_screen_services.h"

#include "screens/oldstyle/list_commands.h"

#include "core/program/prg_data.h"
#include "core/services/field_refresh.h"
#include "platform/codepage/codepage.h"
#include "core/program/run_time_globals.h"
#include "screens/oldstyle/field_format.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_messages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace qv::ui::oldstyle {

namespace {
// The cell screen looks its windows up by unsigned 32-bit numbers, so each handle passes through
// here first.
std::uint32_t id(core::TWindowHandle w) { return static_cast<std::uint32_t>(w); }
}

// A program without windows finds nothing to refresh before the first field is placed.
CellScreenServices::CellScreenServices(core::ScreenServices& forms) : forms_(forms) {
    // The flag is handed over by address, so a field placed later is noticed without registering
    // again.
    core::quietFieldRefresh = {this, &fieldsPlacedFlag()};
}

CellScreenServices::~CellScreenServices() {
    // Another instance may have registered itself since; its entry must survive the end of this
    // one.
    if (core::quietFieldRefresh.services == this) core::quietFieldRefresh = {};
}

// Does nothing without a current program. The oldstyle:: qualifier matters: inside the class the
// bare name finds this member, which hides the free function.
void CellScreenServices::RefreshForm() {
    core::TPrgData* p = core::PrgData;
    if (!p) return;
    if (p->WinPrg) forms_.RefreshForm();
    else oldstyle::RefreshForm(*p);
}

void CellScreenServices::RefreshSingleField(char typ, std::int32_t loc, std::int32_t arrayNum) {
    core::TPrgData* p = core::PrgData;
    if (!p) return;
    if (p->WinPrg) forms_.RefreshSingleField(typ, loc, arrayNum);
    else oldstyle::RefreshSingleField(*p, typ, loc, arrayNum);
}

// The unnamed third argument plays no part in the result, and the format does not depend on which
// kind of program is running.
std::string CellScreenServices::DoFieldFormat(double value, std::int32_t dsize, std::int32_t, std::int32_t bits,
                                              std::int32_t dec) {
    return oldstyle::DoFieldFormat(value, dsize, bits, dec);
}

std::int32_t CellScreenServices::ListLineNum() {
    return oldstyle::listRunning() ? oldstyle::activeListLine() : forms_.ListLineNum();
}
char CellScreenServices::ListAction() {
    return oldstyle::listRunning() ? oldstyle::activeListAction() : forms_.ListAction();
}
std::string CellScreenServices::ListChrs() {
    return oldstyle::listRunning() ? oldstyle::activeListChrs() : forms_.ListChrs();
}

// Unlike the refreshes, a message is not dropped when no program is current: it goes to the forms
// layer.
void CellScreenServices::DisplayErrMsg(std::string_view text, bool wait, std::int32_t howLong) {
    core::TPrgData* p = core::PrgData;
    if (!p || p->WinPrg) forms_.DisplayErrMsg(text, wait, howLong);
    else oldstyle::DisplayErrMsg(*p, text, wait, howLong);
}

void CellScreenServices::CreateBaseForm() { oldstyle::CreateBaseForm(); }

// The argument is ignored. The window is made for the program that is current at the time of the
// call, and only if that is an old-style one.
void CellScreenServices::CreateBaseWindow(core::TPrgData*) {
    if (core::PrgData && !core::PrgData->WinPrg) oldstyle::CreateBaseWindow(*core::PrgData);
}

void CellScreenServices::ClearCurrLoc(core::TWindowHandle) {}

void CellScreenServices::ClrScr(core::TWindowHandle window) {
    if (cells::CellScreen* s = baseScreen()) s->clearContent(id(window));
}

void CellScreenServices::DoSetEnabled(core::TWindowHandle window, bool enabled) {
    if (cells::CellScreen* s = baseScreen()) s->setEnabled(id(window), enabled);
}

std::uint32_t CellScreenServices::GetBkgColor(core::TWindowHandle window) {
    const cells::CellScreen* s = baseScreen();
    const cells::CellWindow* w = s ? s->find(id(window)) : nullptr;
    // White when there is no base screen or the window is unknown; GetTextColor answers black in
    // the same case, so the pair stays readable.
    return w ? static_cast<std::uint32_t>(w->bkg) : 0xFFFFFF;
}

std::uint32_t CellScreenServices::GetTextColor(core::TWindowHandle window) {
    const cells::CellScreen* s = baseScreen();
    const cells::CellWindow* w = s ? s->find(id(window)) : nullptr;
    return w ? static_cast<std::uint32_t>(w->text) : 0;
}

void CellScreenServices::BringWindowToFront(core::TWindowHandle window) {
    if (cells::CellScreen* s = baseScreen()) s->raise(id(window));
}

void CellScreenServices::FreeWindow(core::TWindowHandle window) {
    if (cells::CellScreen* s = baseScreen()) s->free(id(window));
}

// Builds the dump in a fixed order: text lines, colour runs, drawn items if there are any, and the
// caption as the last line.
std::vector<std::string> screenDump() {
    const cells::CellScreen* s = baseScreen();
    if (!s) return {};
    std::vector<std::string> out = s->textLines();
    out.push_back("#colours");
    for (const auto& row : s->compose()) {
        std::string line;
        std::size_t i = 0;
        while (i < row.size()) {
            // Extends j to the last neighbouring cell with the same two colours. Indexes count
            // from 0 but print from 1: in a row of 80 cells whose first 10 differ from the rest,
            // i=0 and j=9 give "1-10=...", then i=10 and j=79 give " 11-80=...".
            std::size_t j = i;
            while (j + 1 < row.size() && row[j + 1].bkg == row[i].bkg && row[j + 1].text == row[i].text) ++j;
            char buf[64];   // two 20-digit counts and two 8-digit colours always fit
            std::snprintf(buf, sizeof buf, "%s%zu-%zu=%08X/%08X", line.empty() ? "" : " ", i + 1, j + 1,
                          static_cast<unsigned>(row[i].bkg), static_cast<unsigned>(row[i].text));
            line += buf;
            i = j + 1;
        }
        // Added even when the row has no cells, so the colour lines still match the screen's rows
        // one to one.
        out.push_back(line);
    }
    // Lines drawn on windows (PBOX), in stacking order: window's top-left cell, then the
    // pixels on its line area, the pen and the colour.
    bool heading = false;
    // A std::function because the lambda calls itself by name. Each window's own boxes come before
    // those of its children, and the walk starts at parent 0, the top level.
    const std::function<void(std::uint32_t)> walk = [&](std::uint32_t parent) {
        for (std::uint32_t h : s->children(parent)) {
            const cells::CellWindow* w = s->find(h);
            for (const cells::DrawnBox& b : w->drawn) {
                // The heading is shared by boxes, key areas and the clock: whichever comes first
                // writes it, and a screen with none of them has no such line.
                if (!heading) out.push_back("#drawn");
                heading = true;
                char buf[96];
                std::snprintf(buf, sizeof buf, "%d,%d: %d,%d-%d,%d pen %d colour %08X", w->left, w->top, b.x1, b.y1,
                              b.x2, b.y2, b.pen, static_cast<unsigned>(b.color));
                out.push_back(buf);
            }
            walk(h);
        }
    };
    walk(0);
    for (const cells::KeyArea& a : s->keyAreas()) {
        if (!heading) out.push_back("#drawn");
        heading = true;
        char buf[96];
        // Picture is tested before button, so an area with both flags is listed as a picture. The
        // position is left then top, but the size is height then width: left 5, top 3, height 2
        // and width 10 print as "5,3 2x10".
        std::snprintf(buf, sizeof buf, "%s %d,%d %dx%d key %d%s%s", a.picture ? "picture" : a.button ? "button" : "hot spot",
                      a.left, a.top, a.height, a.width, a.keyNumber, a.visible ? "" : " hidden",
                      a.picture && !a.border ? " no border" : "");
        std::string line = buf + (a.caption.empty() ? std::string() : " \"" + platform::cp1252ToUtf8(a.caption) + "\"");
        // Only the file name is kept, so the dump does not change with the directory the image
        // lies in.
        if (a.picture && !a.image.empty())
            line += " image " + std::filesystem::path(a.image).filename().string();
        out.push_back(line);
    }
    if (const auto& c = s->clock()) {
        if (!heading) out.push_back("#drawn");
        heading = true;
        out.push_back("clock " + std::to_string(c->left) + "," + std::to_string(c->top) + " \"" + c->text + "\"");
    }
    out.push_back("#caption " + platform::cp1252ToUtf8(s->caption()));
    return out;
}

namespace {
void (*endingObserver)() = nullptr;
}

// Holds a single observer: a new one replaces the last, and nullptr turns the notice off.
void setProgramScreenEndingObserver(void (*observer)()) { endingObserver = observer; }

void programScreenEnding(const std::string& programName) {
    // The observer runs while the base screen still exists, and is not called when there is none.
    if (endingObserver && baseScreen()) endingObserver();
    writeScreenDump(programName);
}

void writeScreenDump(const std::string& name) {
    const char* file = std::getenv("QV7_SCREEN_DUMP");
    if (!file || !*file || !baseScreen()) return;
    // Binary mode keeps each line end a single "\n" on Windows too, so dumps from different
    // platforms can be compared.
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << "==== " << name << "\n";
    for (const std::string& l : screenDump()) out << l << "\n";
    out << "----\n";
}

}  // namespace qv::ui::oldstyle
