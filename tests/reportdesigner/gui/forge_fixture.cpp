/*
 * Plays a user at the report designer: it lays out an installation, starts the designer on it and
 * sends mouse and key events to its real widgets. start() records the form in `form`, and the
 * other helpers reach the designer through that pointer, so start() has to succeed first, and a
 * template has to be open before designer() or surface() is used. Steps for a modal dialog are
 * queued with onModal() or pickField() before the action that opens it, because the dialog holds
 * up the caller until it closes.
 */
#include "tests/reportdesigner/gui/forge_fixture.h"

#include "developer/logic/program_starts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace qv::test {

namespace fs = std::filesystem;

data::DictionaryContent salesDictionary() {
    data::DictionaryContent c;
    data::DictFileDef sales;
    sales.buffName = "SAL";
    sales.fileName = "SALES";
    sales.compCode = "B01";
    sales.recType = 'B';
    sales.fields = {{.name = "REGION", .type = 'A', .size = 8, .shortName = "", .description = "Sales region"},
                    {.name = "CUSTNAME", .type = 'A', .size = 20, .shortName = "", .description = "Customer"},
                    {.name = "AMOUNT", .type = 'N', .size = 10, .dec = 2, .shortName = "", .description = "Amount"}};
    sales.segments = {{.keyName = "SALKEY", .keyNum = 1, .field = "REGION"}};
    c.files.push_back(sales);
    return c;
}

// The list comes from reportDesignerStart itself, so a change in the production argument order
// reaches the tests, some of which overwrite entries by index.
std::vector<std::string> developerArguments(const Installation& inst) {
    ui::dev::StartContext c;
    const std::string dir = inst.dir().string() + "/";
    c.ExePath = dir;
    c.DfltPath = dir;
    c.IniPath = dir;
    c.DataDictPath = dir + "DICT/";
    c.workingDir = dir;
    c.sServer = "~~";
    c.sUser = "~~";
    return ui::dev::reportDesignerStart(c).arguments;
}

ForgeTest::ForgeTest() : scoped_(host) {
    fixedGuiApp();
    // The working directory belongs to the whole process, so the destructor puts it back for the
    // next test.
    cwd_ = fs::current_path();
    inst.describe(salesDictionary());
}

ForgeTest::~ForgeTest() {
    // Members die in reverse order, so scoped_ would go before app; resetting here destroys the
    // form while the recording host is still installed.
    app.form.reset();
    fs::current_path(cwd_);
}

ui::forge::ForgeApp ForgeTest::start(const std::vector<std::string>& args) {
    auto started = ui::forge::startRptForge(args, inst.dir());
    // Only a borrowed pointer, null when the start failed. The returned ForgeApp owns the form, so
    // the caller must keep it, normally in `app`.
    form = started.form.get();
    if (form) {
        form->resize(1200, 800);
        form->show();
        QApplication::processEvents();
    }
    return started;
}

ui::forge::TDsgnrFrm& ForgeTest::designer() const { return *form->designer(); }
ui::forge::DesignSurface& ForgeTest::surface() const { return *form->designer()->surface(); }

void ForgeTest::clickAt(QPoint at, Qt::KeyboardModifiers mods) const {
    QTest::mouseClick(&surface(), Qt::LeftButton, mods, at);
    QApplication::processEvents();
}

void ForgeTest::place(const char* kind, QPoint at) const {
    auto* bar = designer().findChild<QToolBar*>("palette");
    QAction* a = designer().action(QString("palette") + kind);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_NE(a, nullptr) << kind;
    QWidget* button = bar->widgetForAction(a);
    ASSERT_NE(button, nullptr) << kind;
    QTest::mouseClick(button, Qt::LeftButton);
    clickAt(at);
}

QPoint ForgeTest::inBand(reports::ClassId band, int x, int y) const {
    for (auto* b : ui::forge::bandsInOrder(designer().report()))
        if (b->classId() == band) return surface().bandBody(*b).topLeft() + QPoint(x, y);
    // ASSERT cannot be used in a function that returns a value, so this records the failure and
    // returns (0, 0).
    ADD_FAILURE() << "no such band";
    return {};
}

void ForgeTest::ellipsis(const std::string& property) const {
    QApplication::processEvents();
    QWidget* w = form->inspector()->ellipsisOf(property);
    ASSERT_NE(w, nullptr) << property;
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
}

void ForgeTest::typeInto(const std::string& property, const std::string& text) const {
    QApplication::processEvents();
    auto* edit = qobject_cast<QLineEdit*>(form->inspector()->editorOf(property));
    ASSERT_NE(edit, nullptr) << property;
    QTest::mouseClick(edit, Qt::LeftButton);
    // Selects the old text so that typing replaces it: "14" over "10" gives "14", not a mixture.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
}

// Returns at once and polls every 10 ms, up to 500 ticks or about five seconds; if no dialog has
// appeared by then, `step` is not run.
void ForgeTest::onModal(std::function<void(QWidget*)> step) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 500) return;
        // Stopped before the step, whose own event processing could otherwise fire the timer
        // again.
        timer->stop();
        timer->deleteLater();
        if (modal) step(modal);
    });
    timer->start();
}

void ForgeTest::pickField(const std::string& field) {
    // `field` is captured by value because the step runs after pickField() has returned.
    onModal([field](QWidget* dialog) {
        auto* grid = dialog->findChild<QTableWidget*>("QELDataGrid1");
        auto* files = dialog->findChild<QComboBox*>("mscbFiles");
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(files, nullptr);
        // The file with the arrow keys from the first one.
        const int at = files->findText("SALES");
        ASSERT_GE(at, 0);
        QTest::mouseClick(files->lineEdit(), Qt::LeftButton);
        for (int i = files->currentIndex(); i < at; ++i) QTest::keyClick(files, Qt::Key_Down);
        ASSERT_EQ(files->currentText(), "SALES");
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text().trimmed().toStdString() == field) {
                // visualItemRect gives viewport coordinates, hence the clicks go to the viewport
                // and not to the grid.
                const QRect cell = grid->visualItemRect(grid->item(r, 0));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        ADD_FAILURE() << field << " not listed";
        // Closes the dialog so that the action waiting on it can return.
        qobject_cast<QDialog*>(dialog)->reject();
    });
}

void ForgeTest::trigger(const char* action) const {
    QAction* a = form->action(action);
    ASSERT_NE(a, nullptr) << action;
    ASSERT_TRUE(a->isVisible()) << action;
    a->trigger();
    QApplication::processEvents();
}

std::vector<std::string> boxTexts(const RecordingHost& host) {
    std::vector<std::string> out;
    for (const auto& b : host.boxes) out.push_back(b.text);
    return out;
}

}  // namespace qv::test
