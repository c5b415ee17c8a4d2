/*
 * Offers two lists side by side and lets the user move lines between them. The component itself
 * holds just stored properties; Execute builds a dialog from them, runs it modally and returns
 * both lists on OK. It leaves the component unchanged, so a caller that wants to keep the result
 * passes it to takeLists, which writes the properties the next Execute reads.
 */
#include "screens/forms/dual_list.h"

#include "screens/forms/component_registry.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

using core::StreamValue;

namespace {

QString qt(const std::string& cp1252) { return QString::fromStdString(toUtf8(cp1252)); }

// Reads the rows in displayed order, so a sorted list comes back sorted, and turns the text back
// into CP1252.
std::vector<std::string> linesOf(const QListWidget& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.count(); ++i) lines.push_back(fromUtf8(list.item(i)->text().toStdString()));
    return lines;
}

// Moves the selected items (all with everything) from one list to the other, at its end or
// in order when the lists sort.
void move(QListWidget& from, QListWidget& to, bool everything) {
    // Items are collected before any is moved, because taking one shifts the rows after it: with B
    // and D chosen from A, B, C, D, removing B moves D from row 3 to row 2.
    std::vector<QListWidgetItem*> taken;
    for (int i = 0; i < from.count(); ++i)
        if (everything || from.item(i)->isSelected()) taken.push_back(from.item(i));
    for (QListWidgetItem* item : taken) {
        // The row is looked up anew for each item. takeItem hands the item to this function, and
        // addItem below gives it to the other list, so it is neither copied nor deleted.
        from.takeItem(from.row(item));
        item->setSelected(false);
        to.addItem(item);
    }
}

}  // namespace

DualListDialog::DualListDialog() : NonVisualComponent("TDualListDialog", table()) {}

const ComponentTable& DualListDialog::table() {
    static const ComponentTable t = [] {
        // Chained to the base class's table, so the properties of every non-visual component are
        // found here as well.
        ComponentTable t(&NonVisualComponent::table());
        t.add("Title", storedProperty("Title", StoredKind::Text, StreamValue::ofString("")));
        t.add("Label1Caption", storedProperty("Label1Caption", StoredKind::Text, StreamValue::ofString("&Source")));
        t.add("Label2Caption", storedProperty("Label2Caption", StoredKind::Text, StreamValue::ofString("&Destination")));
        t.add("List1.Strings", storedProperty("List1.Strings", StoredKind::Strings, stringsValue({})));
        t.add("List2.Strings", storedProperty("List2.Strings", StoredKind::Strings, stringsValue({})));
        t.add("Sorted", storedProperty("Sorted", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("ShowHelp", storedProperty("ShowHelp", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("HelpContext", storedProperty("HelpContext", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("OkBtnCaption", storedProperty("OkBtnCaption", StoredKind::Text, StreamValue::ofString("&OK")));
        t.add("CancelBtnCaption", storedProperty("CancelBtnCaption", StoredKind::Text, StreamValue::ofString("&Cancel")));
        t.add("HelpBtnCaption", storedProperty("HelpBtnCaption", StoredKind::Text, StreamValue::ofString("&Help")));
        t.add("Ctl3D", storedProperty("Ctl3D", StoredKind::Bool, StreamValue::ofBool(true)));
        return t;
    }();
    return t;
}

std::optional<DualListDialog::Lists> DualListDialog::Execute() const {
    // Lives on the stack: the layouts make the widgets below its children, so they are deleted
    // with it on either way out.
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("DualListDialog");
    dialog.setWindowTitle(qt(textValue("Title")));
    auto* grid = new QGridLayout(&dialog);
    auto* list1 = new QListWidget;
    auto* list2 = new QListWidget;
    list1->setObjectName("List1");
    list2->setObjectName("List2");
    for (QListWidget* l : {list1, list2}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Switched on before the lines are added, so that these, and later the moved ones, are
        // placed in order on insertion.
        l->setSortingEnabled(boolValue("Sorted"));
    }
    // A stored value that cannot be read as a list of strings shows as an empty list.
    for (const auto& line : streamStrings(value("List1.Strings")).value_or(std::vector<std::string>{})) list1->addItem(qt(line));
    for (const auto& line : streamStrings(value("List2.Strings")).value_or(std::vector<std::string>{})) list2->addItem(qt(line));
    auto* label1 = new QLabel(qt(textValue("Label1Caption")));
    auto* label2 = new QLabel(qt(textValue("Label2Caption")));
    // With a buddy, the letter marked by & in the caption moves the focus to the list: Alt+S for
    // the default "&Source".
    label1->setBuddy(list1);
    label2->setBuddy(list2);
    auto* arrows = new QVBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default, so Enter on a focused arrow would press it;
        // switched off, Enter goes to the default OK button.
        b->setAutoDefault(false);
        arrows->addWidget(b);
        return b;
    };
    // The button names seen from the left list: include moves lines to the right, exclude brings
    // them back. The captured pointers stay valid because the dialog outlives every click.
    QObject::connect(button("IncludeBtn", ">"), &QPushButton::clicked, &dialog, [=] { move(*list1, *list2, false); });
    QObject::connect(button("IncAllBtn", ">>"), &QPushButton::clicked, &dialog, [=] { move(*list1, *list2, true); });
    QObject::connect(button("ExcludeBtn", "<"), &QPushButton::clicked, &dialog, [=] { move(*list2, *list1, false); });
    QObject::connect(button("ExAllBtn", "<<"), &QPushButton::clicked, &dialog, [=] { move(*list2, *list1, true); });
    arrows->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(qt(textValue("OkBtnCaption")));
    ok->setObjectName("OkBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton(qt(textValue("CancelBtnCaption")));
    cancel->setObjectName("CancelBtn");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    if (boolValue("ShowHelp")) {
        auto* help = new QPushButton(qt(textValue("HelpBtnCaption")));
        help->setObjectName("HelpBtn");
        buttons->addWidget(help);
    }
    grid->addWidget(label1, 0, 0);
    grid->addWidget(label2, 0, 2);
    grid->addWidget(list1, 1, 0);
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(list2, 1, 2);
    grid->addLayout(buttons, 2, 0, 1, 3);
    // Cancel, Escape and closing the window all end here, and whatever was moved is dropped.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Both lists are read into plain strings before the dialog and its widgets are destroyed.
    return Lists{linesOf(*list1), linesOf(*list2)};
}

void DualListDialog::takeLists(const Lists& lists) {
    // Uses the same property names as Execute, so the dialog opens next time with these lines in
    // place of the earlier ones.
    setProperty("List1.Strings", stringsValue(lists.list1));
    setProperty("List2.Strings", stringsValue(lists.list2));
}

void registerDualListDialog(ComponentRegistry& r) {
    // Each call makes a separate component with its own property values; just the table is shared.
    r.add("TDualListDialog", [] { return std::make_unique<DualListDialog>(); });
}

}  // namespace qv::ui
