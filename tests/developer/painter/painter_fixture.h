#pragma once
// The developer as qelpro7 starts it, in screen-painter mode, with helpers that act as a
// person does: palette buttons and the design surface clicked, keys typed, list entries
// double-clicked in the field choice.

#include "developer/gui/field_choice.h"
#include "developer/gui/main_form.h"
#include "developer/painter/component_palette.h"
#include "developer/painter/design_surface.h"
#include "developer/painter/object_inspector.h"
#include "developer/painter/screen_painter.h"
#include "screens/forms/qel_form.h"
#include "tests/developer/gui/developer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace qv::test {

class PainterTest : public DeveloperTest {
protected:
    void open() {
        dev_ = std::make_unique<ui::dev::DeveloperApp>(start({app.string()}));
        ASSERT_TRUE(dev_->form) << (host.boxes.empty() ? "" : host.boxes[0].text);
        form().resize(1200, 900);
        form().show();
        form().screenEditorCommand();
    }
    ~PainterTest() override {
        if (dev_ && dev_->form) {
            // Nothing asks on the way out.
            while (painter().pageCount() > 0) {
                host.scriptAnswer(platform::MsgResult::No);
                if (!painter().CloseScreen()) break;
            }
        }
    }
    ui::dev::TForm1& form() { return *dev_->form; }
    ui::dev::TSPFrm& painter() { return *form().screenPainter(); }
    ui::dev::DesignSurface& surface() { return *painter().surface(); }
    ui::TQELForm& designed() { return *painter().CurrentForm(); }
    void menu(const char* item) {
        QAction* a = form().actionNamed(item);
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
        QApplication::processEvents();
    }
    void click(QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mouseClick(&surface(), b, m, at);
        QApplication::processEvents();
    }
    // The palette's tab of the class, then its button, then the form where it goes.
    void place(const std::string& cls, QPoint at) {
        ui::dev::ComponentPalette& pal = *painter().palette();
        QToolButton* b = pal.button(cls);
        ASSERT_NE(b, nullptr) << cls;
        for (int i = 0; i < pal.count(); ++i)
            if (pal.widget(i)->isAncestorOf(b)) QTest::mouseClick(pal.tabBar(), Qt::LeftButton, {}, pal.tabBar()->tabRect(i).center());
        QTest::mouseClick(b, Qt::LeftButton);
        click(at);
    }
    // A right click on the design surface as the window system delivers it (the press brings
    // up the context menu), then the entry chosen with the arrow keys and Enter.
    void contextMenu(QPoint at, const QString& entry) {
        QWidget* top = surface().window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, surface().mapTo(top, at));
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(popup, painter().popupMenu());
        for (int i = 0; i < 40 && (!popup->activeAction() || popup->activeAction()->text() != entry); ++i)
            QTest::keyClick(popup, Qt::Key_Down);
        ASSERT_NE(popup->activeAction(), nullptr) << entry.toStdString();
        ASSERT_EQ(popup->activeAction()->text(), entry);
        QTest::keyClick(popup, Qt::Key_Return);
        QApplication::processEvents();
    }
    ui::FormComponent* component(const std::string& name) { return designed().findComponent(name); }
    int prop(const std::string& name, const char* p) {
        ui::FormComponent* c = component(name);
        if (!c) return -99999;
        return static_cast<int>(c->getProperty(p).value_or(core::StreamValue{}).integer);
    }
    std::string text(const std::string& name, const char* p) {
        ui::FormComponent* c = component(name);
        return c ? c->getProperty(p).value_or(core::StreamValue{}).bytes() : std::string();
    }
    // The field choice as a person works it: the file typed into its box, then every field
    // (or the named ones, double-clicked in order) chosen.
    void chooseFields(const QString& file, std::vector<QString> fields) {
        form().setFieldChoiceHook([file, fields](ui::dev::Tfilelookupform& d) {
            QTest::keyClicks(d.fileBox(), file);

            d.setDualListHook([fields](ui::dev::TDualListDialog& dual) {
                for (const QString& f : fields) {
                    QListWidget* list = dual.availableList();
                    for (int i = 0; i < list->count(); ++i)
                        if (list->item(i)->text().trimmed() == f) {
                            // A double click: the press and release, then the second press.
                            const QPoint at = list->visualItemRect(list->item(i)).center();
                            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                            break;
                        }
                }
                QTest::mouseClick(dual.okButton(), Qt::LeftButton);
            });
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == (fields.empty() ? "All Fields" : "Choose Fields")) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    break;
                }
        });
    }

    std::unique_ptr<ui::dev::DeveloperApp> dev_;
};

}  // namespace qv::test
