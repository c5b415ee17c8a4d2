// The base form's view: panels where the model puts its windows, boxes drawn as lines that
// join across cells, and the example's old-style program shown through the production wiring
// with its mounted screen and fields.
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "core/startup/startup_pieces.h"
#include "core/startup/startup_plan.h"
#include "screens/cellview/base_form_view.h"
#include "screens/cellview/key_filter.h"
#include "screens/programstart/program_runner.h"
#include "screens/oldstyle/cell_screen_services.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/programstart/start_up_wiring.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>

namespace qv::ui::cellview {
namespace {

namespace fs = std::filesystem;

const std::string kDouble = "\xC9\xBA\xC8\xCD\xBC\xBA\xBB\xCD";
const std::string kSingle = "\xDA\xB3\xC0\xC4\xD9\xB3\xBF\xC4";

bool dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 100; }

TEST(BaseFormView, PanelsFollowTheModelAndBoxesJoinAcrossCells) {
    test::fixedGuiApp();
    cells::CellScreen screen({10, 20, 17, 8, 4}, 0xFFFFFF, 0);
    cells::WindowSpec base;
    base.height = 10;
    base.width = 20;
    base.bkg = 0xFFFFFF;
    const auto hb = screen.createWindow(base);
    cells::WindowSpec box;
    box.left = 3;
    box.top = 2;
    box.height = 4;
    box.width = 6;
    box.border = 'S';
    box.box = kSingle;
    box.bkg = 0xFFFFFF;
    box.text = 0;
    box.parent = hb;
    const auto h = screen.createWindow(box);
    BaseFormView view(screen);
    view.sync();
    EXPECT_EQ(view.size(), QSize(160, 170));
    QWidget* panel = view.panelOf(h);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(16, 17, 48, 68));
    const QImage img = view.grab().toImage();
    // The upper-left corner cell is (16,17)-(23,33); its centre is (20,25).
    EXPECT_TRUE(dark(img, 20, 25));
    EXPECT_TRUE(dark(img, 23, 25)) << "the top side reaches the corner cell's right edge";
    EXPECT_TRUE(dark(img, 24, 25)) << "and goes on in the next cell";
    EXPECT_TRUE(dark(img, 20, 33)) << "the left side leaves the corner downwards";
    EXPECT_TRUE(dark(img, 20, 34)) << "and goes on in the cell below";
    EXPECT_FALSE(dark(img, 18, 22)) << "nothing up and left of the corner";
    // Hidden and freed windows take their panels with them.
    screen.setVisible(h, false);
    view.sync();
    EXPECT_FALSE(panel->isVisible());
    screen.free(h);
    view.sync();
    EXPECT_EQ(view.panelOf(h), nullptr);
}

TEST(KeyFilter, QtKeysBecomeTheVirtualKeysOfTheTable) {
    test::fixedGuiApp();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int vk;
        std::uint8_t shift;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 65, 0},          {Qt::Key_A, Qt::AltModifier, 65, 2},
        {Qt::Key_F5, Qt::ShiftModifier, 116, 1},     {Qt::Key_Escape, Qt::NoModifier, 27, 0},
        {Qt::Key_Return, Qt::NoModifier, 13, 0},     {Qt::Key_Up, Qt::ControlModifier, 38, 4},
        {Qt::Key_1, Qt::KeypadModifier, 97, 0},      {Qt::Key_Minus, Qt::KeypadModifier, 109, 0},
        {Qt::Key_PageDown, Qt::NoModifier, 34, 0},   {Qt::Key_Delete, Qt::NoModifier, 46, 0},
    };
    for (const auto& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        const VirtualKey v = virtualKey(e);
        EXPECT_EQ(v.key, c.vk) << c.key;
        EXPECT_EQ(v.shift, c.shift) << c.key;
    }
}

// What the view showed when the example's program ended, its windows still up.
struct Seen {
    QImage image;
    QRect nameField;
    QString nameText;
    QPoint panelAt;
    bool seen = false;
};
Seen seen;

void grabAtEnd() {
    BaseFormView* view = baseFormView();
    if (!view) return;
    view->sync();
    seen.image = view->grab().toImage();
    for (QLineEdit* e : view->findChildren<QLineEdit*>()) {
        if (e->text().startsWith("Acme")) {
            seen.nameField = QRect(e->mapTo(view, QPoint(0, 0)), e->size());
            seen.nameText = e->text();
            seen.panelAt = e->parentWidget()->mapTo(view, QPoint(0, 0));
        }
    }
    seen.seen = true;
}

TEST(BaseFormView, TheExampleShowsItsMountedCustomerScreen) {
    test::fixedGuiApp();
    test::TempDir dir;
    test::RecordingHost host;
    platform::ScopedHost scopedHost{host};
    const fs::path cwd = fs::current_path();
    const core::RunTimeSettings saved = core::runTimeSettings();
    const fs::path app = dir.path() / "app";
    fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
    installProgramStart();
    oldstyle::setProgramScreenEndingObserver(grabAtEnd);
    {
        std::string exe = "qv7runtime", arg = app.string();
        char* argv[] = {exe.data(), arg.data(), nullptr};
        core::StartUpPlan plan(core::processStartUpInput(2, argv), core::runTimeSettings(), core::startUpPieces());
        ASSERT_FALSE(plan.run().ended);
    }
    programRunner().RunOldPrg("OLDCUST.RUN");
    oldstyle::setProgramScreenEndingObserver(nullptr);
    ASSERT_TRUE(seen.seen) << "the program's screen never showed";
    // For a person to look at.
    if (const char* out = std::getenv("QV_TEST_PNG_DIR")) seen.image.save(QString(out) + "/oldcust.png");
    EXPECT_EQ(seen.nameText.trimmed(), "Acme Tools");
    // The window's panel is its cells (column 10, row 5) less the shadow bevel; the field sits
    // at content column 11 (+1 for the box) of content row 1 (+1), inside the bevel.
    EXPECT_EQ(seen.panelAt, QPoint(9 * 8 - 4, 4 * 17 - 4));
    EXPECT_EQ(seen.nameField.topLeft(), seen.panelAt + QPoint(12 * 8 + 4, 2 * 17 + 4));
    EXPECT_EQ(seen.nameField.height(), 17);
    EXPECT_GE(seen.nameField.width(), 20 * 8);
    // The double box's upper-left corner: its outer lines run on into the cell to the right
    // and the cell below.
    const QPoint corner = seen.panelAt + QPoint(4, 4);
    const int cx = corner.x() + 4, cy = corner.y() + 8;
    EXPECT_TRUE(dark(seen.image, corner.x() + 7, cy - 2));
    EXPECT_TRUE(dark(seen.image, corner.x() + 8, cy - 2));
    EXPECT_TRUE(dark(seen.image, cx - 2, corner.y() + 16));
    EXPECT_TRUE(dark(seen.image, cx - 2, corner.y() + 17));
    closeProgramStart();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core::runTimeSettings() = saved;
    core::PrgData = nullptr;
    core::TerminateApp = false;
    fs::current_path(cwd);
}

}  // namespace
}  // namespace qv::ui::cellview
