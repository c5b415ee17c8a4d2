// Forms read from their streams into components: classes, properties, defaults, references,
// the failures of unknown classes and properties, and the look of what loaded.
#include "charts/model/chart_base.h"
#include "controls/widgets/choice_controls.h"
#include "controls/widgets/navigator.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/text_entries.h"
#include "core/streams/text_stream.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/component_registry.h"
#include "screens/forms/qel_form.h"
#include "tests/screens/forms/forms_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleFactory>

// The font library keeps caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace qv::test {

// Returns the one application object these tests share, made on the first call and never deleted.
// QApplication takes argc by reference and needs argc and argv to stay valid for its whole life,
// which is why they are static too.
QApplication& formsApplication() {
    static int argc = 1;
    static char name[] = "test_screens_forms";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        // A fixed style and a fixed pixel-sized font keep geometry and painting from following the
        // desktop settings of the machine.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(11);
        QApplication::setFont(f);
        return a;
    }();
    return *app;
}

}  // namespace qv::test

namespace qv::ui {
namespace {

using core::StreamValue;

// Parses form text and loads the resulting tree into a new form. The form comes back even after a
// failure, possibly half loaded, so callers check error before they look at components. A text
// that does not parse is a test failure here and leaves error as the caller had it.
std::unique_ptr<TQELForm> loadText(const std::string& text, std::string& error) {
    // Qt needs the application object before any widget is built, so this comes ahead of the form.
    test::formsApplication();
    auto tree = core::readTextStream(text);
    EXPECT_TRUE(tree.ok()) << tree.error();
    auto form = std::make_unique<TQELForm>();
    // The test of tree.ok() comes first so that a failed parse is never dereferenced.
    if (!tree.ok() || !loadFormTree(*form, *tree, error)) return form;
    // Clearing on success lets a caller reuse one string for several loads without seeing an old
    // message.
    error.clear();
    return form;
}

// Loads one form with a button, a hidden label, an aligned panel and a menu, then compares the
// property values with the state of the real widgets. Painting is checked last, since it needs the
// form shown.
TEST(FormLoading, PropertiesAndDefaultsThroughTheTables) {
    std::string error;
    // Menu names Menu1 before that object appears in the text, so the reference can be settled
    // only once the children exist. The character #233 is é, which the title check below spells as
    // the UTF-8 bytes C3 A9.
    auto form = loadText(R"(object F: TQELForm
  Left = 10
  Top = 20
  ClientWidth = 300
  ClientHeight = 200
  Caption = 'Caf'#233
  Menu = Menu1
  object Btn: TButton
    Left = 8
    Top = 16
    Width = 75
    Height = 25
    Caption = '&OK'
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
  end
  object Lbl: TLabel
    Left = 8
    Top = 50
    Width = 60
    Height = 14
    Caption = 'Name'
    Visible = False
  end
  object Pnl: TPanel
    Left = 0
    Top = 0
    Width = 100
    Height = 30
    Align = alBottom
    object Inner: TLabel
      Left = 2
      Top = 2
      Width = 20
      Height = 12
      Caption = 'in'
    end
  end
  object Menu1: TMainMenu
    object File1: TMenuItem
      Caption = '&File'
      object Quit1: TMenuItem
        Caption = 'Quit'
      end
    end
  end
end
)",
                         error);
    // Stops here on a failed load, because the lines below dereference what they look up.
    ASSERT_EQ(error, "");
    EXPECT_EQ(form->name(), "F");
    EXPECT_EQ(form->window()->windowTitle(), QString::fromUtf8("Caf\xC3\xA9"));
    // The odd capitals are deliberate: property lookup ignores case, as does the search for "btn"
    // further down.
    EXPECT_EQ(form->getProperty("CLIENTWIDTH")->integer, 300);
    EXPECT_EQ(form->getProperty("ClientHeight")->integer, 200);
    // Class defaults of what the stream does not hold.
    EXPECT_EQ(form->getProperty("ScreenPos")->text, "tpDesigned");
    EXPECT_EQ(form->getProperty("Font.Name")->text, "Arial");
    EXPECT_EQ(form->getProperty("Font.Height")->integer, -11);

    FormComponent* btn = form->findComponent("btn");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->className(), "TButton");
    EXPECT_EQ(btn->getProperty("Width")->integer, 75);
    EXPECT_EQ(btn->getProperty("Caption")->text, "&OK");
    EXPECT_EQ(btn->getProperty("Visible")->kind, core::StreamValueKind::True);
    EXPECT_EQ(btn->getProperty("TabStop")->kind, core::StreamValueKind::True);
    // ParentFont is not in the stream, yet it has to read False on a button that stores font
    // settings of its own.
    EXPECT_EQ(btn->getProperty("ParentFont")->kind, core::StreamValueKind::False);
    auto* button = qobject_cast<QPushButton*>(btn->widget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(8, 16, 75, 25));
    // Courier New is expected to reach the widget as Liberation Mono, so this compares the font in
    // use and not the stored name.
    EXPECT_EQ(button->font().family(), QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(button->font().bold());
    // Controls are children of the client area and not of the window itself, so their stored
    // positions do not count the menu bar.
    EXPECT_EQ(button->parentWidget(), form->childHost());

    FormComponent* lbl = form->findComponent("Lbl");
    EXPECT_TRUE(lbl->widget()->isHidden());
    // The aligned panel takes the bottom edge; its label sits inside it.
    FormComponent* pnl = form->findComponent("Pnl");
    // alBottom overrides the stored position and width but keeps the height: the top is 200 - 30 =
    // 170 and the width is the client's 300, not the stored 100.
    EXPECT_EQ(pnl->widget()->geometry(), QRect(0, 170, 300, 30));
    EXPECT_EQ(form->findComponent("Inner")->widget()->parentWidget(), pnl->widget());

    // The main menu is the window's menu bar; the client area keeps its size.
    QMenuBar* bar = form->menuBar();
    // ASSERT, since the next lines index the first action.
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("&File"));
    ASSERT_NE(bar->actions()[0]->menu(), nullptr);
    EXPECT_EQ(bar->actions()[0]->menu()->actions()[0]->text(), QStringLiteral("Quit"));
    form->showForm();
    EXPECT_EQ(form->childHost()->size(), QSize(300, 200));
    // What it paints: the button's face is not the form's colour.
    const QImage image = form->window()->grab().toImage();
    EXPECT_EQ(image.size(), form->window()->size());
    // Both points are in client coordinates and must be mapped, because the grabbed image covers
    // the whole window with its menu bar. (12, 20) lies inside the button, which starts at (8,
    // 16); (200, 100) is clear of the button and of the panel that begins at 170.
    const QPoint inButton = form->childHost()->mapTo(form->window(), QPoint(12, 20));
    const QPoint onForm = form->childHost()->mapTo(form->window(), QPoint(200, 100));
    EXPECT_NE(image.pixelColor(inButton), image.pixelColor(onForm));
    EXPECT_EQ(image.pixelColor(onForm), QColor(0xF0, 0xF0, 0xF0));  // clBtnFace
}

// Each case is well-formed text with one fault in its meaning, so the message comes from loading
// the tree and not from parsing. The comparison is exact, which fixes the wording as well as the
// object and property named.
TEST(FormLoading, FailuresNameTheClassOrProperty) {
    struct Case {
        // Label shown with a failure, to tell which row it came from.
        const char* what;
        const char* text;
        const char* error;
    };
    // The last row declares B and then b: component names clash without regard to case, and the
    // message uses the spelling of the second. A reference to a missing component is reported as
    // an invalid value of the property that holds it.
    const Case cases[] = {
        {"unknown class", "object F: TQELForm\n  object X: TNoSuchThing\n  end\nend\n", "Class TNoSuchThing not found"},
        {"unknown property", "object F: TQELForm\n  object B: TButton\n    Colour = clRed\n  end\nend\n",
         "Error reading B.Colour: Property Colour does not exist"},
        {"wrong value kind", "object F: TQELForm\n  object B: TButton\n    Width = 'wide'\n  end\nend\n",
         "Error reading B.Width: Invalid property value"},
        {"unknown form property", "object F: TQELForm\n  Bogus = 1\nend\n", "Error reading F.Bogus: Property Bogus does not exist"},
        {"reference to nothing", "object F: TQELForm\n  Menu = NoMenu\nend\n", "Error reading F.Menu: Invalid property value"},
        {"two of one name", "object F: TQELForm\n  object B: TButton\n  end\n  object b: TLabel\n  end\nend\n",
         "A component named b already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto form = loadText(c.text, error);
        EXPECT_EQ(error, c.error);
    }
}

// Field names, expressions and event handlers must come back from getProperty as they were stored.
// Nothing in the form defines BClick, so the load must accept a handler name without finding its
// code.
TEST(FormLoading, ClassesThatKeepTheirPropertiesAndEvents) {
    std::string error;
    auto form = loadText(R"(object F: TQELForm
  object E: TQELENTER
    Left = 4
    Top = 4
    Width = 90
    Height = 21
    FieldName = 'CUSTNO'
    ValidExpr = 'CUSTNO <> ""'
    Text = 'A1'
  end
  object B: TButton
    OnClick = BClick
  end
end
)",
                         error);
    ASSERT_EQ(error, "");
    FormComponent* e = form->findComponent("E");
    EXPECT_EQ(e->getProperty("FieldName")->text, "CUSTNO");
    // The doubled quotes are plain characters inside the single-quoted stream string, so both must
    // survive.
    EXPECT_EQ(e->getProperty("ValidExpr")->text, "CUSTNO <> \"\"");
    EXPECT_EQ(e->widget()->geometry(), QRect(4, 4, 90, 21));
    EXPECT_EQ(form->findComponent("B")->getProperty("OnClick")->text, "BClick");
    // Every platform class named by the forms is known to the registry.
    for (const char* cls : {"TLabel", "TButton", "TSpeedButton", "TPanel", "TGroupBox", "TBevel", "TShape", "TImage",
                            "TImageList", "TListBox", "TMemo", "TSpinEdit", "TTrackBar", "TProgressBar", "TGauge",
                            "TStatusBar", "TToolBar", "TToolButton", "TScrollBox", "TMainMenu", "TPopupMenu",
                            "TMenuItem", "TTimer", "TRtnTimer", "TQELENTER", "TQELNumEnter", "TQELDateEdit",
                            "TQELCheckBox", "TQELComboBox", "TQELMemo", "TQELNavigator", "TQELDataGrid"})
        EXPECT_TRUE(componentRegistry().has(cls)) << cls;
}

}  // namespace
}  // namespace qv::ui

namespace qv::ui {
namespace {

// The system's own controls and the charts load as their real classes, their stored values
// going through each class's table (enumerations and sets by name, colours by name).
TEST(FormLoading, FieldControlsNavigatorPagesAndChartsAreTheirRealClasses) {
    std::string error;
    // One object of each control family, with values stored as enumeration names, a colour name,
    // numbers, a string list and nested pages, so that the different conversions are all used in a
    // single load.
    auto form = loadText(R"(object F: TQELForm
  ClientWidth = 400
  ClientHeight = 300
  object Name1: TQELENTER
    Left = 8
    Top = 8
    Width = 120
    Height = 22
    CharCase = ecUpperCase
    EditMask = '>LLL;1;_'
    MaxLength = 3
    EntryBGColor = clYellow
    KeyTraps = 'F2|NAME1.F2'
  end
  object Disc: TQELNumEnter
    Left = 8
    Top = 40
    Width = 80
    Height = 22
    DecimalPlaces = 3
  end
  object Paid: TQELCheckBox
    Left = 8
    Top = 70
    Width = 80
    Height = 17
    Caption = 'Paid'
    Checked = True
  end
  object Kind: TQELComboBox
    Left = 100
    Top = 70
    Width = 80
    Height = 22
    Style = csDropDownList
    Items.Strings = (
      'One'
      'Two')
  end
  object Nav: TQELNavigator
    Left = 8
    Top = 100
    Width = 240
    Height = 25
  end
  object Pages: TQELPageControl
    Left = 8
    Top = 130
    Width = 200
    Height = 80
    object Sheet1: TTabSheet
      Caption = 'First'
    end
    object Sheet2: TTabSheet
      Caption = 'Second'
    end
  end
  object Sales: TBarChart
    Left = 210
    Top = 130
    Width = 180
    Height = 160
    NSeries = 2
    NPoint = 4
    TopCaption = 'Sales'
  end
end
)", error);
    ASSERT_TRUE(error.empty()) << error;
    // Gives the control behind a component, or null when the name is missing or the component is
    // not a HolderComponent. A dynamic_cast of null is null again, so one ASSERT after each use
    // covers a missing component, a wrong component and a wrong control class.
    auto holderOf = [&](const char* name) {
        auto* c = dynamic_cast<HolderComponent*>(form->findComponent(name));
        return c ? c->holder() : nullptr;
    };
    auto* name = dynamic_cast<TQELENTER*>(holderOf("Name1"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->charCase(), CharCase::ecUpperCase);
    EXPECT_EQ(form->findComponent("Name1")->getProperty("CharCase")->text, "ecUpperCase");
    // Colour numbers hold blue in the high byte and red in the low one, so yellow, which is full
    // red and green, is 0x00FFFF and not 0xFFFF00.
    EXPECT_EQ(form->findComponent("Name1")->getProperty("EntryBGColor")->integer, 0x00FFFF);
    EXPECT_EQ(name->geometry(), QRect(8, 8, 120, 22));
    auto* disc = dynamic_cast<TQELNumEnter*>(holderOf("Disc"));
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->decimalPlaces(), 3);
    auto* paid = dynamic_cast<TQELCheckBox*>(holderOf("Paid"));
    ASSERT_NE(paid, nullptr);
    EXPECT_TRUE(paid->isChecked());
    EXPECT_EQ(paid->text(), QStringLiteral("Paid"));
    auto* kind = dynamic_cast<TQELComboBox*>(holderOf("Kind"));
    ASSERT_NE(kind, nullptr);
    // The two entries of Items.Strings must have reached the control's own list.
    EXPECT_EQ(kind->count(), 2);
    // A navigator stored without VisibleButtons shows every button but Edit: Insert stays.
    auto* nav = dynamic_cast<TQELNavigator*>(holderOf("Nav"));
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(form->findComponent("Nav")->getProperty("VisibleButtons")->set.size(), 9u);
    auto* pages = dynamic_cast<TQELPageControl*>(holderOf("Pages"));
    ASSERT_NE(pages, nullptr);
    // The count is asserted before a tab is read by index. Tabs count from 0, so index 1 is
    // Sheet2, captioned 'Second'.
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Second"));
    // A chart is a component class of its own, so it is cast directly instead of going through
    // holderOf.
    auto* sales = dynamic_cast<ChartComponent*>(form->findComponent("Sales"));
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->getProperty("NSeries")->integer, 2);
    EXPECT_EQ(sales->getProperty("TopCaption")->bytes(), "Sales");
    EXPECT_EQ(sales->widget()->size(), QSize(180, 160));

    // A value of a kind the property does not take, and a name no class publishes.
    for (const char* bad : {"  object E: TQELENTER\n    CharCase = ecSideways\n  end\n", "  object E: TQELNumEnter\n    Shade = 3\n  end\n"}) {
        // Each fragment is wrapped in a small form of its own. The error string is shared between
        // rounds, so after the loop it holds the message of the last one, the unknown property
        // Shade.
        auto f = loadText(std::string("object G: TQELForm\n") + bad + "end\n", error);
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_EQ(error, "Error reading E.Shade: Property Shade does not exist");
}

}  // namespace
}  // namespace qv::ui
