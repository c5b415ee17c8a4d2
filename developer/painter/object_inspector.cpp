/*
 * Shows a component's properties as rows of editable text and turns typed text back into typed
 * values. inspect() stores the component and fill() rebuilds the whole tree from it. An edit goes
 * from the tree's itemChanged signal through itemEdited to setPropertyText and, for properties
 * other than Name, on to setPropertyValue, and a further fill() then shows what the component
 * holds. Property rows carry their name under Qt::UserRole in column 0; category headings have
 * none, which is how the two are told apart. Callbacks set by the owner can hide properties and
 * refuse, replace or follow changes.
 */
#include "developer/painter/object_inspector.h"

#include "developer/painter/painter_tables.h"
#include "platform/codepage/codepage.h"
#include "screens/forms/form_component.h"
#include "screens/forms/widget_component.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace qv::ui::dev {

using core::StreamValue;
using core::StreamValueKind;

namespace {

// Component names and values are code page 1252 bytes while Qt holds Unicode, so text passes
// through qt() on its way to a widget and through ansi() on its way back.
QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
std::string ansi(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }

// Strips spaces only; tabs and line breaks stay.
std::string trim(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Reads a whole decimal or $-prefixed hexadecimal number, with spaces around it allowed. Trailing
// characters, as in "12px", and values outside 64 bits give nullopt.
std::optional<std::int64_t> parseInt(const std::string& t) {
    const std::string s = trim(t);
    if (s.empty()) return std::nullopt;
    std::size_t at = 0;
    try {
        const long long v = std::stoll(s, &at, s.size() > 1 && s[0] == '$' ? 16 : 10);
        if (at != s.size()) return std::nullopt;
        return v;
    } catch (...) {
        // stoll throws on the dollar sign, so hexadecimal text is read here without it: "$1F"
        // becomes 31. The length check is one less than the full text for the same reason.
        if (s.size() > 1 && s[0] == '$') {
            try {
                const long long v = std::stoll(s.substr(1), &at, 16);
                if (at == s.size() - 1) return v;
            } catch (...) {
            }
        }
        return std::nullopt;
    }
}

// A colour as the inspector shows it: its name, or $00BBGGRR.
std::string colorText(const StreamValue& v) {
    if (!v.isInteger()) return inspectorText(v);
    // Cut to 32 bits, so negative numbers also print as eight hex digits. An unnamed 1193046 shows
    // as $00123456.
    const auto number = static_cast<std::uint32_t>(v.integer);
    if (auto name = colorNameOf(number)) return *name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", number);
    return buf;
}

// A colour typed: a cl... name or a number.
std::optional<StreamValue> colorValue(const std::string& text) {
    const std::string t = trim(text);
    // The name is tried first and kept as an identifier, so the property goes on holding the name
    // and not its number.
    if (colorNumberOf(StreamValue::ofIdent(t))) return StreamValue::ofIdent(t);
    if (auto n = parseInt(t)) return StreamValue::ofInteger(*n);
    return std::nullopt;
}

}  // namespace

// An empty result means free text. The class's own list comes first; without one, a property
// offers False and True only while its present value is a boolean.
std::vector<std::string> inspectorChoices(const FormComponent& c, const std::string& property) {
    if (const ComponentProperty* p = c.properties().find(property); p && !p->choices.empty()) return p->choices;
    const auto v = c.getProperty(property);
    if (v && (v->kind == StreamValueKind::True || v->kind == StreamValueKind::False)) return {"False", "True"};
    return {};
}

bool isColorProperty(const FormComponent& c, const std::string& property) {
    const ComponentProperty* p = c.properties().find(property);
    return p && p->color;
}

std::string fontGroupOf(const FormComponent& c, const std::string& property) {
    const auto dot = property.rfind('.');
    // The group must end in "Font", so at least four characters stand before the last dot:
    // "TitleFont.Size" gives "TitleFont", while "A.Size" stops here.
    if (dot == std::string::npos || dot < 4) return {};
    const std::string group = property.substr(0, dot), part = property.substr(dot + 1);
    if (!core::sameStreamName(group.substr(group.size() - 4), "Font")) return {};
    bool known = false;
    for (const char* p : {"Name", "Height", "Size", "Style"}) known = known || core::sameStreamName(part, p);
    // A matching name is not enough; the component must also have the group's Name property, or
    // the group isn't treated as a font.
    if (!known || !c.getProperty(group + ".Name")) return {};
    return group;
}

namespace {

// The value column's editors: a drop-down where the values are known, the text otherwise.
class InspectorDelegate final : public QStyledItemDelegate {
public:
    // The inspector is the delegate's QObject parent and so deletes it; setItemDelegateForColumn
    // takes no ownership.
    explicit InspectorDelegate(ObjectInspector& inspector) : QStyledItemDelegate(&inspector), inspector_(inspector) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto choices = choicesAt(index);
        if (choices.empty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->setObjectName("ChoiceEditor");
        for (const std::string& c : choices) box->addItem(qt(c));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = qobject_cast<QComboBox*>(editor);
        if (!box) return QStyledItemDelegate::setEditorData(editor, index);
        // MatchFixedString ignores case. A value missing from the list gives index -1, which
        // leaves the box without a selection.
        box->setCurrentIndex(box->findText(index.data().toString(), Qt::MatchFixedString));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* box = qobject_cast<QComboBox*>(editor);
        if (!box) return QStyledItemDelegate::setModelData(editor, model, index);
        // With nothing selected the model stays untouched, so opening and closing the drop-down
        // can't overwrite a value that the list lacks.
        if (box->currentIndex() >= 0) model->setData(index, box->currentText());
    }

private:
    std::vector<std::string> choicesAt(const QModelIndex& index) const {
        const QVariant name = index.sibling(index.row(), 0).data(Qt::UserRole);
        FormComponent* c = inspector_.component();
        // The component's Name is always typed, and category headings have no property name to
        // look up.
        if (!c || name.isNull() || index.column() != 1 || name.toString() == "Name") return {};
        return inspectorChoices(*c, ansi(name.toString()));
    }

    ObjectInspector& inspector_;
};

}  // namespace

// The text for most kinds can be typed back through inspectorValue; "(Binary)" and "(Collection)"
// are only labels, and that function refuses both kinds.
std::string inspectorText(const StreamValue& v) {
    switch (v.kind) {
        case StreamValueKind::False: return "False";
        case StreamValueKind::True: return "True";
        case StreamValueKind::Nil: return "";
        case StreamValueKind::Set: {
            std::string out = "[";
            for (std::size_t i = 0; i < v.set.size(); ++i) out += (i ? "," : "") + v.set[i];
            return out + "]";
        }
        case StreamValueKind::Binary: return "(Binary)";
        case StreamValueKind::Collection: return "(Collection)";
        case StreamValueKind::List: {
            // A list made up of strings shows one string per line; any other list gets just a
            // label.
            if (auto lines = streamStrings(v)) {
                std::string out;
                for (std::size_t i = 0; i < lines->size(); ++i) out += (i ? "\n" : "") + (*lines)[i];
                return out;
            }
            return "(List)";
        }
        default: break;
    }
    if (v.isInteger()) return std::to_string(v.integer);
    if (v.isReal()) {
        // to_string writes six decimals, so trailing zeros are dropped, then a bare point: 2.5
        // goes from "2.500000" to "2.5", and 3 from "3.000000" through "3." to "3".
        std::string s = std::to_string(v.number());
        while (s.size() > 1 && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    return v.bytes();
}

// The current value decides how the text is read, so the same "5" becomes an integer, a real or a
// string depending on what the property holds now.
std::optional<StreamValue> inspectorValue(const std::string& text, const StreamValue& current) {
    switch (current.kind) {
        case StreamValueKind::False:
        case StreamValueKind::True: {
            const std::string u = platform::cp1252ToUpper(trim(text));
            if (u == "TRUE") return StreamValue::ofBool(true);
            if (u == "FALSE") return StreamValue::ofBool(false);
            return std::nullopt;
        }
        case StreamValueKind::Ident:
        case StreamValueKind::Nil: {
            // A colour or a reference may also be a number.
            if (auto n = parseInt(text); n && current.kind == StreamValueKind::Ident) return StreamValue::ofInteger(*n);
            const std::string t = trim(text);
            // Empty text keeps an empty reference empty, but can't clear a property that holds an
            // identifier.
            if (t.empty()) return current.kind == StreamValueKind::Nil ? std::optional(StreamValue::nil()) : std::nullopt;
            if (!core::isStreamSymbol(t)) return std::nullopt;
            return StreamValue::ofIdent(t);
        }
        case StreamValueKind::Set: {
            // The brackets are optional and empty parts are skipped, so "[a, b]", "a,b" and "a,,b"
            // all give the two names a and b, and "[]" gives an empty set. One part that isn't a
            // valid symbol refuses the whole text.
            std::string t = trim(text);
            if (!t.empty() && t.front() == '[') t.erase(t.begin());
            if (!t.empty() && t.back() == ']') t.pop_back();
            std::vector<std::string> names;
            std::size_t at = 0;
            // The position may equal the length, as after a trailing comma; substr then returns an
            // empty part and the loop ends.
            while (at <= t.size()) {
                const auto comma = t.find(',', at);
                const std::string part = trim(t.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (!part.empty()) {
                    if (!core::isStreamSymbol(part)) return std::nullopt;
                    names.push_back(part);
                }
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            return StreamValue::ofSet(names);
        }
        case StreamValueKind::Binary:
        case StreamValueKind::Collection: return std::nullopt;
        case StreamValueKind::List: {
            std::vector<std::string> lines;
            std::size_t at = 0;
            while (at <= text.size()) {
                const auto nl = text.find('\n', at);
                lines.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
                if (nl == std::string::npos) break;
                at = nl + 1;
            }
            // A final line break ends the last line and doesn't start another: "a\nb\n" gives two
            // lines. Empty text has passed through the loop as one empty line, so it is cleared to
            // give an empty list.
            if (!text.empty() && text.back() == '\n') lines.pop_back();
            if (text.empty()) lines.clear();
            return stringsValue(lines);
        }
        default: break;
    }
    if (current.isInteger()) {
        if (auto n = parseInt(text)) return StreamValue::ofInteger(*n);
        return std::nullopt;
    }
    if (current.isReal()) {
        try {
            std::size_t at = 0;
            const double d = std::stod(trim(text), &at);
            // The number must use up the whole text, so "1.5x" is refused; stod's exceptions for
            // unreadable or out-of-range text end in nullopt too.
            if (at != trim(text).size()) return std::nullopt;
            if (current.kind == StreamValueKind::Extended) return StreamValue::ofExtended(d);
            // Currency is handed over as a whole number of ten-thousandths: 12.5 becomes 125000.
            if (current.kind == StreamValueKind::Currency) return StreamValue::ofCurrency(static_cast<std::int64_t>(d * 10000));
            return StreamValue::ofReal(current.kind, d);
        } catch (...) {
            return std::nullopt;
        }
    }
    // The remaining kinds take the text as typed, spaces included, and never refuse it.
    return StreamValue::ofString(text);
}

ObjectInspector::ObjectInspector(QWidget* parent) : QWidget(parent) {
    setObjectName("InspectForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    title_ = new QLabel(this);
    ellipsis_ = new QToolButton(this);
    ellipsis_->setText("...");
    ellipsis_->setObjectName("EllipsisBtn");
    ellipsis_->setEnabled(false);
    top->addWidget(title_, 1);
    top->addWidget(ellipsis_);
    layout->addLayout(top);
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({"Property", "Value"});
    tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(0, 130);
    tree_->setItemDelegateForColumn(1, new InspectorDelegate(*this));
    layout->addWidget(tree_, 1);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    hint_->setMinimumHeight(40);
    hint_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(hint_);
    // itemChanged also fires when the program writes a row, which is why itemEdited checks
    // filling_.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) { itemEdited(item, column); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { currentChanged(); });
    // Connected after the initial width is set, so the default of 130 isn't reported. Later
    // changes are, whether dragged or made through setNameColumnWidth.
    connect(tree_->header(), &QHeaderView::sectionResized, this, [this](int index, int, int size) {
        if (index == 0 && columnWidthChanged) columnWidthChanged(size);
    });
    connect(ellipsis_, &QToolButton::clicked, this, [this] {
        const std::string p = currentProperty();
        if (!component_ || p.empty() || !editButton) return;
        // Refilled only when the editor reports that it handled the property, since its changes
        // may not have gone through setPropertyValue.
        if (editButton(*component_, p)) refresh();
    });
}

int ObjectInspector::nameColumnWidth() const { return tree_->columnWidth(0); }
void ObjectInspector::setNameColumnWidth(int w) { tree_->setColumnWidth(0, w); }

// The pointer is borrowed: call this with another component or null before the current one is
// destroyed. Null leaves an empty tree and title.
void ObjectInspector::inspect(FormComponent* c) {
    component_ = c;
    fill();
}

void ObjectInspector::refresh() { fill(); }

// Rebuilds every row, deleting the old items, so no QTreeWidgetItem pointer may be kept across a
// call.
void ObjectInspector::fill() {
    filling_ = true;
    // Read before clear() removes the current item, so the same property can be selected again
    // afterwards.
    const std::string keep = currentProperty();
    tree_->clear();
    title_->setText(component_ ? qt(component_->name() + ": " + component_->className()) : QString());
    if (!component_) {
        filling_ = false;
        // Called directly because no selection signal is certain to come, and the hint and button
        // must match the new state.
        currentChanged();
        return;
    }
    // The name first, as every component has one.
    {
        auto* item = new QTreeWidgetItem(tree_);
        item->setText(0, "Name");
        item->setText(1, qt(component_->name()));
        item->setData(0, Qt::UserRole, QStringLiteral("Name"));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (core::sameStreamName(keep, "Name")) tree_->setCurrentItem(item);
    }
    // Values in the component's kept list that its property table doesn't know are shown as well,
    // after the known names.
    std::vector<std::string> names = component_->properties().names();
    for (const auto& [name, v] : component_->kept)
        if (!component_->properties().find(name)) names.push_back(name);
    std::map<std::string, QTreeWidgetItem*> categories;
    std::set<std::string, core::NameLess> seen;
    std::vector<std::pair<std::string, std::string>> rows;   // category, name
    for (const std::string& name : names) {
        // The name goes into the set before the other tests, so a repeated name gives one row at
        // most. Name is skipped because its row was added above.
        if (!seen.insert(name).second || isHiddenProperty(name) || core::sameStreamName(name, "Name")) continue;
        if (showProperty && !showProperty(*component_, name)) continue;
        rows.emplace_back(categoryOf(name), name);
    }
    // An empty category sorts first, which puts properties without one directly under Name. Within
    // a category the order ignores case.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return platform::cp1252ToUpper(a.second) < platform::cp1252ToUpper(b.second);
    });
    QTreeWidgetItem* current = nullptr;
    for (const auto& [category, name] : rows) {
        QTreeWidgetItem* parent = nullptr;
        if (!category.empty()) {
            // The heading is created when its first property arrives, so a category whose
            // properties are all hidden leaves no empty heading.
            auto& cat = categories[category];
            if (!cat) {
                cat = new QTreeWidgetItem(tree_, {qt(category)});
                cat->setFirstColumnSpanned(true);
                cat->setExpanded(true);
            }
            parent = cat;
        }
        // A property that yields no value still gets a row, showing a default StreamValue.
        const auto v = component_->getProperty(name).value_or(StreamValue{});
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, qt(name));
        item->setText(1, qt(isColorProperty(*component_, name) ? colorText(v) : inspectorText(v)));
        item->setData(0, Qt::UserRole, qt(name));
        const std::string hint = hintOf(name);
        if (!hint.empty()) item->setToolTip(0, qt(hint));
        // Binary and collection values have no text form to type, so their rows can't be edited in
        // place.
        if (v.kind != StreamValueKind::Binary && v.kind != StreamValueKind::Collection)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (core::sameStreamName(name, keep)) current = item;
    }
    // Categories after the properties that have none, in the inspector's order.
    for (const auto& cat : inspectorCategories()) {
        // Each listed category is taken out and added again at the end, which leaves them in list
        // order. Categories missing from the list stay ahead of them.
        auto it = categories.find(cat.name);
        if (it == categories.end() || !it->second) continue;
        tree_->addTopLevelItem(tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(it->second)));
        // An item taken out of the tree loses its expanded state, so it is set again.
        it->second->setExpanded(true);
        // Marks the heading as placed, so a repeated name in the list doesn't move it twice.
        it->second = nullptr;
    }
    // Selected only after the headings have moved, since taking one out with the current row
    // inside would change the selection.
    if (current) tree_->setCurrentItem(current);
    filling_ = false;
    currentChanged();
}

// The null test keeps category headings out, whose missing name reads as empty text and would
// otherwise match an empty property name.
QTreeWidgetItem* ObjectInspector::itemOf(const std::string& property) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (core::sameStreamName(ansi((*it)->data(0, Qt::UserRole).toString()), property) && !(*it)->data(0, Qt::UserRole).isNull())
            return *it;
    return nullptr;
}

QStringList ObjectInspector::shownProperties() const {
    QStringList out;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (!(*it)->data(0, Qt::UserRole).isNull()) out << (*it)->data(0, Qt::UserRole).toString();
    return out;
}

// Empty when nothing is selected or the selection is a category heading.
std::string ObjectInspector::currentProperty() const {
    QTreeWidgetItem* item = tree_->currentItem();
    return item && !item->data(0, Qt::UserRole).isNull() ? ansi(item->data(0, Qt::UserRole).toString()) : std::string();
}

QString ObjectInspector::hintText() const { return hint_->text(); }

void ObjectInspector::currentChanged() {
    const std::string p = currentProperty();
    hint_->setText(qt(hintOf(p)));
    // Without a hasEditor callback the button stays disabled for every property.
    ellipsis_->setEnabled(component_ && !p.empty() && hasEditor && hasEditor(*component_, p));
}

// Name is handled apart because it is set through setName and not through the property table. For
// other properties, text that doesn't fit returns false without a refill; itemEdited does that for
// typed edits.
bool ObjectInspector::setPropertyText(const std::string& property, const std::string& text) {
    if (!component_) return false;
    if (core::sameStreamName(property, "Name")) {
        StreamValue value = StreamValue::ofString(text);
        if (aboutToChange && !aboutToChange(*component_, "Name", value)) {
            fill();
            return false;
        }
        // Checked after aboutToChange because the callback may have replaced the name.
        if (!core::isStreamSymbol(value.bytes())) {
            fill();
            return false;
        }
        component_->setName(value.bytes());
        FormComponent* c = component_;
        if (changedProperty) changedProperty(*c, "Name");
        // The callback may have called inspect() with another component, which has already filled
        // the tree.
        if (component_ == c) fill();
        return true;
    }
    const auto current = component_->getProperty(property);
    if (!current) return false;
    // The present value sets the expected kind, except for colours, which accept a name or a
    // number whichever they hold now.
    auto value = isColorProperty(*component_, property) ? colorValue(text) : inspectorValue(text, *current);
    if (!value) return false;
    return setPropertyValue(property, std::move(*value));
}

// The common path for typed text and property editors. aboutToChange gets the value by reference,
// so what is stored may differ from what was passed in.
bool ObjectInspector::setPropertyValue(const std::string& property, StreamValue value) {
    if (!component_ || !component_->getProperty(property)) return false;
    if (aboutToChange && !aboutToChange(*component_, property, value)) {
        fill();
        return false;
    }
    const bool ok = component_->setProperty(property, value) == SetOutcome::Ok;
    FormComponent* c = component_;
    if (ok && changedProperty) changedProperty(*c, property);
    // Refills after a failed set too, so the row returns to the value the component really holds.
    if (component_ == c) fill();
    return ok;
}

void ObjectInspector::itemEdited(QTreeWidgetItem* item, int column) {
    // Ignores writes made by fill(), changes to the name column and category headings.
    if (filling_ || column != 1 || item->data(0, Qt::UserRole).isNull()) return;
    const std::string property = ansi(item->data(0, Qt::UserRole).toString());
    const std::string text = ansi(item->text(1));
    // Refill after the edit's own signal has returned.
    QMetaObject::invokeMethod(this, [this, property, text] {
        // A refused text is still in the cell; refilling brings the old value back.
        if (!setPropertyText(property, text)) fill();
    }, Qt::QueuedConnection);
}

}  // namespace qv::ui::dev
