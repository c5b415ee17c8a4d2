/*
 * Shows the properties of one report object as a tree of categories, with an editor widget on each
 * property row, and writes edits back to the object. setObject() builds the tree from the object's
 * property table, leaving out what hidden() rejects and grouping the rest by categoryOf(). Editors
 * send their values to commit(), which skips unchanged ones, sets the property between the
 * beforeChange and changed callbacks and asks for a rebuild. That rebuild is queued through
 * refresh(), because it destroys the editors, including the one whose signal is still running.
 */
#include "reportdesigner/gui/object_inspector.h"

#include "controls/widgets/qt_bridge.h"
#include "platform/host.h"
#include "reportdesigner/logic/report_edits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::ui::forge {

using reports::PropertyDef;
using reports::PropType;

namespace {

// The array size has to match the number of names: a larger size would leave null entries, which
// hidden() would pass to strlen().
const std::array<const char*, 51> kHidden = {
    "DataPipeline", "DisplayFormat", "ParentDataPipeline", "ReprintOnOverflow", "ReprintOnSubsequent", "ResetGroup", "Save",
    "SaveLength", "SaveOrder", "TraverseAllData", "ParentPrinterSetup", "DrillDownComponent", "NewPrintJob", "StopPosition",
    "OverflowOffset", "PrintBehavior", "BottomOffset", "PrintCount", "SuppressRepeatedValues", "BandsPerRecord", "ExpandAll",
    "AllowPrintToArchive", "AllowPrintToFile", "ArchiveFileName", "AutoStop", "CachePages", "DeviceType", "Icon", "Language",
    "ModalCancelDialog", "ModalPreview", "PageLimit", "PrinterSetup", "SaveAsTemplate", "SavePrinterSetup",
    "ShowAutoSearchDialog", "ShowCancelDialog", "ShowPrintDialog", "Template", "TextFileName", "TextFileType",
    "ColumnPositions", "Columns", "ColumnWidth", "PassSetting", "Mode", "CharWrap", "AutoEncode", "AddOnCode",
    "TabStopPositions", "UserName"};

// The casts to unsigned char are needed because tolower() is undefined for negative char values,
// which bytes above 127 can be.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Turns a stored value into the text of its editor, going by the declared type first. Types
// without a case of their own, such as Integer and Enum, are told apart below by the kind of the
// value: whole numbers are formatted, the rest is shown as text. A color can thus appear either as
// a number or as a name.
QString shown(const core::StreamValue& v, PropType type) {
    using K = core::StreamValueKind;
    switch (type) {
        case PropType::Boolean: return v.number() != 0 ? "True" : "False";
        case PropType::Float: return QString::fromStdString(generalNumber(v.number()));
        case PropType::Set: {
            QStringList names;
            for (const auto& s : v.set) names << toQt(s);
            return "[" + names.join(",") + "]";
        }
        case PropType::Strings: {
            QStringList lines;
            for (const auto& l : v.list) lines << toQt(l.bytes());
            return lines.join("\n");
        }
        case PropType::Binary: return v.text.empty() ? "(None)" : "(Picture)";
        default: break;
    }
    if (v.kind == K::Int8 || v.kind == K::Int16 || v.kind == K::Int32 || v.kind == K::Int64) return QString::number(v.integer);
    return toQt(v.bytes());
}

// The picture data of an image file as the stream keeps it.
std::string storedPicture(const std::string& file, const std::string& bytes) {
    // Without a dot the start is file.size(), so the extension is empty and the picture is stored
    // as a TBitmap, like one with an unknown extension.
    std::string ext = file.substr(file.find_last_of('.') == std::string::npos ? file.size() : file.find_last_of('.'));
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string cls = ext == ".png" ? "TPngImage" : (ext == ".jpg" || ext == ".jpeg") ? "TJPEGImage" : "TBitmap";
    // The layout is one byte for the length of the class name, the name, four bytes for the data
    // size with the lowest first, then the data. A PNG of 300 bytes starts with 9, "TPngImage" and
    // the bytes 2C 01 00 00 in hexadecimal.
    std::string out(1, static_cast<char>(cls.size()));
    out += cls;
    const auto n = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xff);
    return out + bytes;
}

}  // namespace

// A listed name hides the property itself and its dotted parts, ignoring case. "PrinterSetup" also
// hides a name like "PrinterSetup.Copies", while a longer name without the dot, such as
// "ColumnsExtra", is not caught by "Columns".
bool ObjectInspector::hidden(const std::string& property) {
    for (const char* h : kHidden) {
        const std::size_t n = std::strlen(h);
        if (equalNoCase(property, h)) return true;
        if (property.size() > n && property[n] == '.' && equalNoCase(std::string_view(property).substr(0, n), h)) return true;
    }
    // The stored thousandths stand behind Left, Top, Width and Height.
    return property.rfind("mm", 0) == 0 || property == "BandType" || property == "GroupNo";
}

// The first matching test decides, so the order matters. ShowHint and Visible are matched by name
// before the Boolean test and so do not land in Behavior, and a name containing "Data" goes to
// Data even for an event. A category returned here must also stand in the order table of build(),
// or its properties get no row.
const char* ObjectInspector::categoryOf(const PropertyDef& def) {
    const std::string& n = def.name;
    if (n.rfind("Font", 0) == 0) return "Font";
    if (n == "Left" || n == "Top" || n == "Width" || n == "Height" || n == "Position" || n == "Anchors") return "Position";
    if (n.find("Data") != std::string::npos || n == "BreakName" || n == "BreakType" || n == "DBCalcType" || n == "LookAhead" ||
        n == "DataType" || n == "VarType")
        return "Data";
    if (def.type == PropType::Event) return "Misc";
    if (n == "Color" || n == "Transparent" || n.rfind("Pen", 0) == 0 || n.rfind("Brush", 0) == 0 || n == "Shape" ||
        n == "Alignment" || n == "Weight" || n == "Style" || n == "Picture" || n == "Caption" || n == "BarColor" || n == "Visible")
        return "Appearance";
    if (n == "Lines" || n == "Lines.Strings" || n == "ColumnPositions.Strings") return "List";
    if (n == "Hint" || n == "ShowHint") return "Hint";
    if (def.type == PropType::Boolean) return "Behavior";
    return "Misc";
}

ObjectInspector::ObjectInspector(QWidget* parent) : QWidget(parent) {
    setObjectName("ObjectInspector1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({"Property", "Value"});
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->setRootIsDecorated(true);
    layout->addWidget(tree_, 1);
    help_ = new QLabel(this);
    help_->setObjectName("propertyHelp");
    help_->setWordWrap(true);
    help_->setMinimumHeight(40);
    help_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(help_);
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item || !object_) return help_->clear();
        const auto* def = object_->properties().find(fromQt(item->text(0)));
        help_->setText(def ? item->text(0) + ": " + tree_->currentItem()->parent()->text(0) : item->text(0));
    });
}

// The object is borrowed and is read again at later rebuilds and commits, so it must stay alive
// until another object or null is set. Null empties the tree.
void ObjectInspector::setObject(reports::ReportObject* object) {
    object_ = object;
    build();
}

// Editors are rebuilt after the event that changed a value, never inside their own signal.
void ObjectInspector::refresh() {
    // Several requests before the event loop runs lead to a single rebuild.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    // Passing this as the context drops the queued call if the inspector is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before build(), so a request made during the rebuild is queued and not lost.
        rebuildPending_ = false;
        build();
    }, Qt::QueuedConnection);
}

// Creates the heading the first time a property needs it, so categories without properties do not
// appear.
QTreeWidgetItem* ObjectInspector::category(const QString& name) {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->text(0) == name) return tree_->topLevelItem(i);
    auto* item = new QTreeWidgetItem(tree_, {name});
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
    // Works only once the item belongs to a tree, which the constructor above has seen to.
    item->setFirstColumnSpanned(true);
    return item;
}

void ObjectInspector::build() {
    // While this is set commit() ignores the editors, so signals sent as they are filled or torn
    // down cannot change the report.
    building_ = true;
    tree_->clear();
    help_->clear();
    if (object_) {
        static const char* order[] = {"Appearance", "Behavior", "List", "Font", "Misc", "Hint", "Position", "Data", "Keyboard", "Mouse", "DragDrop"};
        std::vector<const PropertyDef*> rows;
        // A property without a getter has no value to show and gets no row.
        for (const auto& def : object_->properties().all())
            if (!hidden(def.name) && def.get) rows.push_back(&def);
        // Going through the categories outside and the properties inside gives the headings this
        // fixed order and keeps the table's order within each one.
        for (const char* cat : order)
            for (const PropertyDef* def : rows) {
                if (std::strcmp(categoryOf(*def), cat) != 0) continue;
                auto* item = new QTreeWidgetItem(category(cat), {toQt(def->name)});
                tree_->setItemWidget(item, 1, editorFor(*def));
            }
        tree_->expandAll();
    }
    building_ = false;
}

// Finds the editor by the object name that editorFor() gives it, for example "edit_Width". The
// result is null when the property has no row, and a rebuild replaces the widget, so the pointer
// should not be kept.
QWidget* ObjectInspector::editorOf(const std::string& property) const {
    auto* w = tree_->findChild<QWidget*>(QString::fromStdString("edit_" + property));
    return w;
}

QWidget* ObjectInspector::ellipsisOf(const std::string& property) const {
    return tree_->findChild<QWidget*>(QString::fromStdString("ellipsis_" + property));
}

// The single way from the editors to the object. beforeChange has to run while the object still
// holds the old value, and changed after the new one was tried.
void ObjectInspector::commit(const PropertyDef& def, const core::StreamValue& value) {
    if (building_ || !object_) return;
    // Line edits report editingFinished on losing focus even when nothing was typed; without this
    // test, tabbing through the rows would count as changes.
    if (const auto now = object_->property(def.name); now && *now == value) return;
    if (beforeChange) beforeChange();
    const std::string name = def.name;
    if (object_->setProperty(name, value) != reports::SetOutcome::Ok)
        platform::host().showMessage({"Object Inspector", "Invalid property value", platform::MsgButtons::Ok, platform::MsgIcon::Error});
    if (changed) changed();
    // Runs after a rejected value too, so the row shows what the object holds and not the refused
    // entry.
    refresh();
}

// Returns a box with the editor and, for some properties, an ellipsis button. The handlers keep a
// reference to def, so the property table must outlive the widgets. Starting values are set before
// the signals are connected, or through calls that do not raise them, so building a row commits
// nothing.
QWidget* ObjectInspector::editorFor(const PropertyDef& def) {
    const core::StreamValue value = def.get(*object_);
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    const std::string name = def.name;
    QWidget* editor = nullptr;
    switch (def.type) {
        case PropType::Boolean: {
            auto* c = new QComboBox;
            c->addItems({"False", "True"});
            c->setCurrentIndex(value.number() != 0 ? 1 : 0);
            // The activated signal comes from a choice by the user, not from setCurrentIndex().
            QObject::connect(c, &QComboBox::activated, this, [this, &def](int i) { commit(def, core::StreamValue::ofBool(i == 1)); });
            editor = c;
            break;
        }
        case PropType::Enum: {
            auto* c = new QComboBox;
            for (const auto& id : def.identifiers) c->addItem(toQt(id));
            c->setCurrentText(toQt(value.text));
            QObject::connect(c, &QComboBox::activated, this, [this, &def, c](int) { commit(def, core::StreamValue::ofIdent(fromQt(c->currentText()))); });
            editor = c;
            break;
        }
        case PropType::Set: {
            auto* b = new QToolButton;
            b->setText(shown(value, def.type));
            b->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(b);
            for (const auto& id : def.identifiers) {
                QAction* a = menu->addAction(toQt(id));
                a->setCheckable(true);
                a->setChecked(std::find(value.set.begin(), value.set.end(), id) != value.set.end());
                // One toggle commits the whole set, gathered from all ticked entries in menu
                // order, because the property is stored as a list of names and not as single
                // flags.
                QObject::connect(a, &QAction::toggled, this, [this, &def, menu](bool) {
                    std::vector<std::string> names;
                    for (QAction* x : menu->actions())
                        if (x->isChecked()) names.push_back(fromQt(x->text()));
                    commit(def, core::StreamValue::ofSet(names));
                });
            }
            b->setMenu(menu);
            editor = b;
            break;
        }
        case PropType::Color: {
            auto* c = new QComboBox;
            c->setEditable(true);
            c->addItems({"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray", "clSilver",
                         "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite"});
            c->setCurrentText(shown(value, def.type));
            QObject::connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, &def, c] {
                bool numeric = false;
                // Text that reads as a decimal number is stored as an integer, the rest as an
                // identifier: "255" becomes the number 255, "clRed" stays a name.
                const qlonglong n = c->currentText().toLongLong(&numeric);
                commit(def, numeric ? core::StreamValue::ofInteger(n) : core::StreamValue::ofIdent(fromQt(c->currentText())));
            });
            QObject::connect(c, &QComboBox::activated, this, [this, &def, c](int) { commit(def, core::StreamValue::ofIdent(fromQt(c->currentText()))); });
            editor = c;
            auto* more = new QToolButton;
            more->setText("...");
            more->setObjectName(QString::fromStdString("ellipsis_" + name));
            QObject::connect(more, &QToolButton::clicked, this, [this, &def] {
                // A cancelled dialog returns no color and leaves the property alone.
                if (auto chosen = platform::host().colorDialog()) commit(def, core::StreamValue::ofInteger(*chosen));
            });
            row->addWidget(editor, 1);
            row->addWidget(more);
            editor->setObjectName(QString::fromStdString("edit_" + name));
            // Returns here because the row is complete; the code after the switch would add the
            // editor a second time.
            return box;
        }
        case PropType::Binary: {
            auto* l = new QLineEdit(shown(value, def.type));
            // Read-only because the text merely tells whether there is a picture; the button
            // beside it loads one.
            l->setReadOnly(true);
            editor = l;
            auto* more = new QToolButton;
            more->setText("...");
            more->setObjectName(QString::fromStdString("ellipsis_" + name));
            QObject::connect(more, &QToolButton::clicked, this, [this, &def] {
                platform::FileDialogRequest r;
                r.caption = "Load Picture";
                r.filter = "Pictures|*.bmp;*.png;*.jpg;*.jpeg|All files|*";
                const auto file = platform::host().fileDialog(r);
                // Cancelling, or a file that cannot be opened, keeps the present picture.
                if (!file) return;
                QFile f(QString::fromStdString(*file));
                if (!f.open(QIODevice::ReadOnly)) return;
                const QByteArray bytes = f.readAll();
                commit(def, core::StreamValue::ofBinary(storedPicture(*file, bytes.toStdString())));
            });
            row->addWidget(editor, 1);
            row->addWidget(more);
            editor->setObjectName(QString::fromStdString("edit_" + name));
            return box;
        }
        default: {
            auto* l = new QLineEdit(shown(value, def.type));
            QObject::connect(l, &QLineEdit::editingFinished, this, [this, &def, l] {
                const QString t = l->text();
                switch (def.type) {
                    case PropType::Integer: {
                        bool ok = false;
                        const qlonglong n = t.toLongLong(&ok);
                        if (ok) commit(def, core::StreamValue::ofInteger(n));
                        else refresh();
                        break;
                    }
                    case PropType::Float: {
                        bool ok = false;
                        const double d = t.toDouble(&ok);
                        if (ok) commit(def, core::StreamValue::ofExtended(d));
                        else refresh();
                        break;
                    }
                    case PropType::Reference:
                    case PropType::Event:
                    case PropType::Charset: commit(def, core::StreamValue::ofIdent(fromQt(t))); break;
                    case PropType::Strings: {
                        std::vector<core::StreamValue> lines;
                        // Empty parts are kept, so blank lines survive and an empty text becomes a
                        // list with one empty line.
                        for (const QString& line : t.split('\n')) lines.push_back(core::StreamValue::ofString(fromQt(line)));
                        commit(def, core::StreamValue::ofList(lines));
                        break;
                    }
                    default: commit(def, core::StreamValue::ofString(fromQt(t))); break;
                }
            });
            editor = l;
            break;
        }
    }
    editor->setObjectName(QString::fromStdString("edit_" + name));
    row->addWidget(editor, 1);
    // Width measures only for a data text; elsewhere it has no ellipsis.
    const bool ellipsis = name == "DataField" || (name == "Width" && object_->classId() == reports::ClassId::DBText) ||
                          name == "Font.Name" || def.type == PropType::Strings;
    if (ellipsis) {
        auto* more = new QToolButton;
        more->setText("...");
        more->setObjectName(QString::fromStdString("ellipsis_" + name));
        QObject::connect(more, &QToolButton::clicked, this, [this, name, &def] {
            // The owner's callback gets the first chance, and when it reports the click as handled
            // only a rebuild follows. Otherwise the input dialogs below serve string lists and
            // Font.Name, while DataField and Width have no fallback here.
            if (editButtonClick && editButtonClick(name)) return refresh();
            if (def.type == PropType::Strings) {
                bool ok = false;
                // Reads the value again at the click, so the dialog starts from what the object
                // holds now and not from what it held when the row was built.
                const QString t = QInputDialog::getMultiLineText(this, toQt(name), toQt(name), shown(def.get(*object_), def.type), &ok);
                if (!ok) return;
                std::vector<core::StreamValue> lines;
                for (const QString& line : t.split('\n')) lines.push_back(core::StreamValue::ofString(fromQt(line)));
                commit(def, core::StreamValue::ofList(lines));
            } else if (name == "Font.Name") {
                bool ok = false;
                // The list opens at the first family, not at the present font, and being editable
                // it also accepts a name that is not installed.
                const QString f = QInputDialog::getItem(this, "Font", "Font.Name", QFontDatabase::families(), 0, true, &ok);
                if (ok) commit(def, core::StreamValue::ofString(fromQt(f)));
            }
        });
        row->addWidget(more);
    }
    return box;
}

}  // namespace qv::ui::forge
