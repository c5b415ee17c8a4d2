// The object inspector on a label: its properties by category, the run time's own settings
// left out, and values changed with its drop-downs and the keyboard.
#include "tests/reportdesigner/gui/forge_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTreeWidget>

namespace qv::test {
namespace {

using reports::ClassId;
using ForgeInspector = ForgeTest;

std::string categoryOfRow(QTreeWidget* tree, const QString& property) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int k = 0; k < tree->topLevelItem(i)->childCount(); ++k)
            if (tree->topLevelItem(i)->child(k)->text(0) == property) return tree->topLevelItem(i)->text(0).toStdString();
    return {};
}

TEST_F(ForgeInspector, CategoriesHiddenRowsAndEditors) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    trigger("miNewReport");
    place("Label", inBand(ClassId::DetailBand));
    auto* label = static_cast<reports::Component*>(designer().current());
    ASSERT_EQ(label->classId(), ClassId::Label);
    QApplication::processEvents();
    QTreeWidget* tree = form->inspector()->tree();
    struct Row {
        const char* property;
        const char* category;  // empty: not shown
    };
    for (const Row& r : {Row{"Caption", "Appearance"}, Row{"Font.Size", "Font"}, Row{"Left", "Position"}, Row{"AutoSize", "Behavior"},
                         Row{"UserName", ""}, Row{"mmLeft", ""}, Row{"OnPrint", "Misc"}})
        EXPECT_EQ(categoryOfRow(tree, r.property), r.category) << r.property;

    // An enumeration and a boolean from their drop-downs, with the keyboard.
    for (const char* property : {"Alignment", "AutoSize"}) {
        auto* box = qobject_cast<QComboBox*>(form->inspector()->editorOf(property));
        ASSERT_NE(box, nullptr) << property;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QApplication::processEvents();
    }
    EXPECT_EQ(label->alignment, reports::Alignment::taRightJustify);
    EXPECT_TRUE(label->autoSize);
    typeInto("Font.Size", "14");
    EXPECT_EQ(label->font.size, 14);
    // A value the property cannot take is refused and shown as it was.
    typeInto("Font.Size", "big");
    EXPECT_EQ(label->font.size, 14);
    // Undo reads the template back: the label is a new object of the same name.
    const std::string name = label->name;
    designer().undo();
    const auto* back = static_cast<const reports::Component*>(designer().report().findByName(name));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->font.size, 10);
    EXPECT_TRUE(back->autoSize);
}

}  // namespace
}  // namespace qv::test
