/*
 * Turns the property values of a form's stream into stored values and live Qt widget state, and
 * places the controls of a container. A property set goes through a table entry: the value's kind
 * is checked, the value is kept in the component's map, then an apply function carries it to the
 * widget, if there is one. Geometry goes another way: it is kept in the design rectangle and read
 * back from the widget. While a component is loading, its sets start no layout; loaded() then
 * measures the distances to the parent's edges, and layoutChildren() works from those and the
 * design rectangles on each resize.
 */
#include "screens/forms/widget_component.h"

#include "core/services/property_registry.h"

#include <QEvent>
#include <QObject>

#include <array>
#include <cstring>

namespace qv::ui {

using core::StreamValue;
using core::StreamValueKind;

namespace {

// Gatekeeper for storedProperty(): a value that does not fit is refused before it is stored, so
// the map holds values its readers can interpret. Some kinds are wider than their names: Real
// takes an integer too, and Color takes a number or any identifier, whether or not kColors knows
// it.
bool kindFits(StoredKind kind, const StreamValue& v) {
    switch (kind) {
        case StoredKind::Int: return v.isInteger();
        case StoredKind::Bool: return v.kind == StreamValueKind::True || v.kind == StreamValueKind::False;
        case StoredKind::Text: return v.isString();
        case StoredKind::Ident: return v.kind == StreamValueKind::Ident;
        case StoredKind::Set: return v.kind == StreamValueKind::Set;
        case StoredKind::Strings: return streamStrings(v).has_value();
        case StoredKind::Binary: return v.kind == StreamValueKind::Binary;
        case StoredKind::Real: return v.isReal() || v.isInteger();
        case StoredKind::Collection: return v.kind == StreamValueKind::Collection;
        case StoredKind::Color: return v.isInteger() || v.kind == StreamValueKind::Ident;
        case StoredKind::Reference: return v.kind == StreamValueKind::Ident || v.kind == StreamValueKind::Nil;
        case StoredKind::Any: return true;
    }
    // Reached when kind is none of the enumerators; the switch has no default, so a compiler can
    // warn about a new StoredKind left out of it.
    return false;
}

// Event filter that repeats the layout of a container when its host widget is resized. It holds a
// plain reference, so the container has to outlive the widget's events. The base class's result is
// returned so that the resize still reaches the host.
class LayoutWatcher final : public QObject {
public:
    LayoutWatcher(FormComponent& container, QObject* parent) : QObject(parent), container_(container) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize) layoutChildren(container_);
        return QObject::eventFilter(o, e);
    }

private:
    FormComponent& container_;
};

struct NamedColor {
    const char* name;
    std::uint32_t value;
};

// The standard colour names and the system colours (index | 0x80000000).
constexpr NamedColor kColors[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},     {"clGreen", 0x008000},      {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},     {"clTeal", 0x808000},       {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},        {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},       {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0},     {"clDkGray", 0x808080},     {"clNone", 0x1FFFFFFF},     {"clDefault", 0x20000000},
    {"clScrollBar", 0x80000000}, {"clBackground", 0x80000001}, {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003}, {"clMenu", 0x80000004}, {"clWindow", 0x80000005}, {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007}, {"clWindowText", 0x80000008}, {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A}, {"clInactiveBorder", 0x8000000B}, {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D}, {"clHighlightText", 0x8000000E}, {"clBtnFace", 0x8000000F}, {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011}, {"clBtnText", 0x80000012}, {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014}, {"cl3DDkShadow", 0x80000015}, {"cl3DLight", 0x80000016}, {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
};

// The system colours as the fixed style paints them (index order).
constexpr std::array<std::uint32_t, 25> kSystemRgb = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xFFFFE1};

}  // namespace

// Builds the set and get pair of a property kept in StoredComponent::values. Both cast without a
// check, so the entry may be put only in tables of classes derived from StoredComponent.
ComponentProperty storedProperty(std::string name, StoredKind kind, StreamValue dflt, ApplyFn apply) {
    ComponentProperty p;
    p.reference = kind == StoredKind::Reference;
    p.color = kind == StoredKind::Color;
    p.set = [name, kind, apply](FormComponent& c, const StreamValue& v) {
        if (!kindFits(kind, v)) return false;
        auto& s = static_cast<StoredComponent&>(c);
        // Stored before apply runs, because apply functions such as applyFont() read the new value
        // from the map and not from their argument. A refused value leaves the old one in place
        // and runs no apply.
        s.values[name] = v;
        if (apply) apply(s, v);
        return true;
    };
    // A property that was not set yields the class default without storing it, so the map tells
    // apart what was set and what merely holds by default.
    p.get = [name, dflt](const FormComponent& c) {
        const auto& s = static_cast<const StoredComponent&>(c);
        if (auto it = s.values.find(name); it != s.values.end()) return it->second;
        return dflt;
    };
    return p;
}

// Goes through the property's getter and not straight to the map, so it also answers for geometry,
// which is not in the map, and for class defaults. An unknown name gives an empty value.
StreamValue StoredComponent::value(std::string_view name) const {
    if (auto v = getProperty(name)) return *v;
    return {};
}

// Built on the first call and shared by all components of the class, so entries may hold no state
// of a single component. Left and Top are plain numbers here, as there is no widget to move.
const ComponentTable& NonVisualComponent::table() {
    static const ComponentTable t = [] {
        ComponentTable t;
        t.add("Tag", storedProperty("Tag", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("Left", storedProperty("Left", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("Top", storedProperty("Top", StoredKind::Int, StreamValue::ofInteger(0)));
        return t;
    }();
    return t;
}

std::optional<std::uint32_t> colorNumberOf(const StreamValue& v) {
    // Stream integers are signed and the cast keeps their low 32 bits: -2147483643 becomes
    // 0x80000005, which is clWindow.
    if (v.isInteger()) return static_cast<std::uint32_t>(v.integer);
    if (v.kind != StreamValueKind::Ident) return std::nullopt;
    for (const auto& n : kColors)
        if (core::sameName(n.name, v.text)) return n.value;
    return std::nullopt;
}

// The reverse of colorNumberOf(). Where two names share a number the order of kColors decides:
// 0x808080 gives clGray, not clDkGray.
std::optional<std::string> colorNameOf(std::uint32_t number) {
    // The first name of a value wins (clSilver before clLtGray).
    for (const auto& n : kColors)
        if (n.value == number) return std::string(n.name);
    return std::nullopt;
}

// Gives an invalid QColor for anything that names no paintable colour: another kind of value, an
// unknown name, clNone and clDefault. Callers test isValid() and then leave the widget's palette
// as it is.
QColor colorOf(const StreamValue& v) {
    const auto number = colorNumberOf(v);
    if (!number) return {};
    std::uint32_t c = *number;
    if (c == 0x1FFFFFFF || c == 0x20000000) return {};
    if (c & 0x80000000u) {
        // The low byte of a system colour is its index into kSystemRgb, whose entries are
        // 0xRRGGBB, so red is the high byte here. clHighlight, 0x8000000D, takes entry 13,
        // 0x0078D7: red 0, green 120, blue 215. An index past the table gets light grey.
        const std::uint32_t i = c & 0xFF;
        c = i < kSystemRgb.size() ? kSystemRgb[i] : 0xF0F0F0;
        return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF));
    }
    // Plain numbers are 0x00BBGGRR, the opposite byte order: clNavy, 0x800000, is red 0, green 0,
    // blue 128.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QString fontFamilyFor(std::string_view name) {
    if (core::sameName(name, "Arial") || core::sameName(name, "MS Sans Serif") || core::sameName(name, "Tahoma"))
        return QStringLiteral("Liberation Sans");
    if (core::sameName(name, "Courier New") || core::sameName(name, "Courier")) return QStringLiteral("Liberation Mono");
    if (core::sameName(name, "Times New Roman")) return QStringLiteral("Liberation Serif");
    // Other families are passed on under their own name, and Qt picks a substitute if the system
    // has no such font.
    return QString::fromStdString(toUtf8(name));
}

// Design starts from the widget's own geometry, so a form that sets only some of Left, Top, Width
// and Height keeps the widget's values for the rest. The widget may be null; widget_ also turns
// null when Qt deletes the widget, hence the tests throughout.
WidgetComponent::WidgetComponent(std::string className, const ComponentTable& table, QWidget* widget)
    : StoredComponent(std::move(className), table), widget_(widget) {
    if (widget_) design = widget_->geometry();
}

WidgetComponent::~WidgetComponent() = default;

void WidgetComponent::setName(std::string name) {
    StoredComponent::setName(name);
    if (widget_) widget_->setObjectName(QString::fromStdString(toUtf8(name)));
}

// Does nothing by default, so that a class without a caption need not override it.
void WidgetComponent::showCaption(const std::string&) {}
// Sets three palette roles because Qt widgets paint their background from different ones: Window
// for plain surfaces, Base for entry fields and lists, Button for buttons.
void WidgetComponent::applyColor(const QColor& c) {
    if (!widget_ || !c.isValid()) return;
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    widget_->setPalette(p);
}

// Measures the gaps that akRight and akBottom keep later, so the parent must have its design size
// by now. In a parent 400 wide, a control at x 300 and 90 wide gets a rightGap of 10. Without a
// parent widget the gaps stay as they were.
void WidgetComponent::loaded() {
    if (!widget_ || !widget_->parentWidget()) return;
    const QSize host = widget_->parentWidget()->size();
    rightGap = host.width() - (design.x() + design.width());
    bottomGap = host.height() - (design.y() + design.height());
}

namespace {

// Changes one part of the design rectangle: 0 left, 1 top, 2 width, 3 height. Left and top move it
// with its size unchanged, and a negative size counts as 0. The siblings are laid out again
// afterwards, which may place an aligned control elsewhere, but not during loading, when the
// parent's children may be incomplete.
void setGeometryPart(StoredComponent& s, int which, std::int64_t v) {
    auto& w = static_cast<WidgetComponent&>(s);
    QRect r = w.design;
    const int n = static_cast<int>(v);
    if (which == 0) r.moveLeft(n);
    if (which == 1) r.moveTop(n);
    if (which == 2) r.setWidth(n < 0 ? 0 : n);
    if (which == 3) r.setHeight(n < 0 ? 0 : n);
    w.design = r;
    if (w.widget()) w.widget()->setGeometry(r);
    if (!w.loading && w.parent) layoutChildren(*w.parent);
}

// Reads the widget's present geometry, so a program sees where align and anchors have put the
// control; the design rectangle answers only where there is no widget. Its entries need a
// WidgetComponent, as both sides cast to it.
ComponentProperty geometryProperty(int which) {
    ComponentProperty p;
    p.set = [which](FormComponent& c, const StreamValue& v) {
        if (!v.isInteger()) return false;
        setGeometryPart(static_cast<StoredComponent&>(c), which, v.integer);
        return true;
    };
    p.get = [which](const FormComponent& c) {
        const auto& w = static_cast<const WidgetComponent&>(c);
        const QRect r = w.widget() ? w.widget()->geometry() : w.design;
        const int v = which == 0 ? r.x() : which == 1 ? r.y() : which == 2 ? r.width() : r.height();
        return StreamValue::ofInteger(v);
    };
    return p;
}

// Rebuilds the font from every Font value set so far and not just the one that changed, so name,
// size and style may arrive in any order. Values not set are skipped and the widget keeps its own
// font in those respects.
void applyFont(StoredComponent& s) {
    auto& w = static_cast<WidgetComponent&>(s);
    if (!w.widget()) return;
    QFont f = w.widget()->font();
    if (auto it = s.values.find("Font.Name"); it != s.values.end()) f.setFamily(fontFamilyFor(it->second.bytes()));
    // A Height other than 0 wins over Size. Its sign is dropped and the number taken as pixels, so
    // -11 gives 11 pixels; Size is in points and counts only while Height is missing or 0.
    if (auto it = s.values.find("Font.Height"); it != s.values.end() && it->second.integer != 0)
        f.setPixelSize(static_cast<int>(it->second.integer < 0 ? -it->second.integer : it->second.integer));
    else if (auto sz = s.values.find("Font.Size"); sz != s.values.end() && sz->second.integer > 0)
        f.setPointSize(static_cast<int>(sz->second.integer));
    // A stored style replaces all four flags: an empty set switches bold, italic, underline and
    // strikeout off, while a style not set leaves them alone.
    if (auto it = s.values.find("Font.Style"); it != s.values.end()) {
        const auto& set = it->second.set;
        auto has = [&](const char* e) { return std::find(set.begin(), set.end(), std::string(e)) != set.end(); };
        f.setBold(has("fsBold"));
        f.setItalic(has("fsItalic"));
        f.setUnderline(has("fsUnderline"));
        f.setStrikeOut(has("fsStrikeOut"));
    }
    w.widget()->setFont(f);
    // The text colour also needs three roles, for labels, entry fields and buttons. An invalid
    // colour keeps the present one.
    if (auto it = s.values.find("Font.Color"); it != s.values.end()) {
        const QColor c = colorOf(it->second);
        if (c.isValid()) {
            QPalette p = w.widget()->palette();
            p.setColor(QPalette::WindowText, c);
            p.setColor(QPalette::Text, c);
            p.setColor(QPalette::ButtonText, c);
            w.widget()->setPalette(p);
        }
    }
}

// Each Font entry runs the full applyFont(). ParentFont is written straight into the map, so no
// apply of its own is triggered.
ComponentProperty fontProperty(std::string name, StoredKind kind, StreamValue dflt) {
    return storedProperty(name, kind, std::move(dflt), [](StoredComponent& s, const StreamValue&) {
        // A font of its own: the control no longer follows its parent's.
        s.values["ParentFont"] = StreamValue::ofBool(false);
        applyFont(s);
    });
}

}  // namespace

// Entries without an apply function are just kept for whoever reads them. A default is reported by
// the getter but not applied to the widget, so the widget's initial state has to come from its
// class.
const ComponentTable& WidgetComponent::table() {
    static const ComponentTable t = [] {
        ComponentTable t;
        t.add("Left", geometryProperty(0));
        t.add("Top", geometryProperty(1));
        t.add("Width", geometryProperty(2));
        t.add("Height", geometryProperty(3));
        t.add("Tag", storedProperty("Tag", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("Visible", storedProperty("Visible", StoredKind::Bool, StreamValue::ofBool(true), [](StoredComponent& s, const StreamValue& v) {
                  auto& w = static_cast<WidgetComponent&>(s);
                  if (!w.widget()) return;
                  // Hidden at design stays hidden; shown follows the parent.
                  if (v.kind == StreamValueKind::False)
                      w.widget()->hide();
                  else if (!w.loading)
                      w.widget()->show();
              }));
        t.add("Enabled", storedProperty("Enabled", StoredKind::Bool, StreamValue::ofBool(true), [](StoredComponent& s, const StreamValue& v) {
                  if (auto* w = s.widget()) w->setEnabled(v.kind == StreamValueKind::True);
              }));
        t.add("Hint", storedProperty("Hint", StoredKind::Text, StreamValue::ofString(""), [](StoredComponent& s, const StreamValue& v) {
                  if (auto* w = s.widget()) w->setToolTip(QString::fromStdString(toUtf8(v.bytes())));
              }));
        t.add("ShowHint", storedProperty("ShowHint", StoredKind::Bool, StreamValue::ofBool(false)));
        t.add("ParentShowHint", storedProperty("ParentShowHint", StoredKind::Bool, StreamValue::ofBool(true)));
        t.add("TabOrder", storedProperty("TabOrder", StoredKind::Int, StreamValue::ofInteger(-1)));
        t.add("TabStop", storedProperty("TabStop", StoredKind::Bool, StreamValue::ofBool(false)));
        // A new Align shifts the siblings too, since each aligned control takes room from those
        // after it, so the whole parent is laid out.
        t.add("Align", storedProperty("Align", StoredKind::Ident, StreamValue::ofIdent("alNone"), [](StoredComponent& s, const StreamValue&) {
                  if (!s.loading && s.parent) layoutChildren(*s.parent);
              }));
        // Has no apply function: changed anchors take effect at the next layout of the parent. The
        // default of left and top keeps a control at its design rectangle.
        t.add("Anchors", storedProperty("Anchors", StoredKind::Set, StreamValue::ofSet({"akLeft", "akTop"})));
        // ParentColor is cleared first, as with fonts. applyColor() is virtual, so a class that
        // paints differently can take over the colour.
        t.add("Color", storedProperty("Color", StoredKind::Color, StreamValue::ofIdent("clBtnFace"), [](StoredComponent& s, const StreamValue& v) {
                  s.values["ParentColor"] = StreamValue::ofBool(false);
                  static_cast<WidgetComponent&>(s).applyColor(colorOf(v));
              }));
        t.add("ParentColor", storedProperty("ParentColor", StoredKind::Bool, StreamValue::ofBool(true)));
        t.add("ParentFont", storedProperty("ParentFont", StoredKind::Bool, StreamValue::ofBool(true)));
        t.add("Font.Charset", fontProperty("Font.Charset", StoredKind::Any, StreamValue::ofIdent("DEFAULT_CHARSET")));
        t.add("Font.Color", fontProperty("Font.Color", StoredKind::Color, StreamValue::ofIdent("clWindowText")));
        // The defaults of Height and Size agree at 96 dots per inch: 8 points are 8 * 96 / 72 =
        // 10.67, rounded to 11 pixels.
        t.add("Font.Height", fontProperty("Font.Height", StoredKind::Int, StreamValue::ofInteger(-11)));
        t.add("Font.Name", fontProperty("Font.Name", StoredKind::Text, StreamValue::ofString("MS Sans Serif")));
        t.add("Font.Pitch", fontProperty("Font.Pitch", StoredKind::Ident, StreamValue::ofIdent("fpDefault")));
        t.add("Font.Size", fontProperty("Font.Size", StoredKind::Int, StreamValue::ofInteger(8)));
        t.add("Font.Style", fontProperty("Font.Style", StoredKind::Set, StreamValue::ofSet({})));
        t.add("Cursor", storedProperty("Cursor", StoredKind::Ident, StreamValue::ofIdent("crDefault")));
        t.add("HelpContext", storedProperty("HelpContext", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("PopupMenu", storedProperty("PopupMenu", StoredKind::Reference, StreamValue::nil()));
        t.add("DragMode", storedProperty("DragMode", StoredKind::Ident, StreamValue::ofIdent("dmManual")));
        t.add("DragCursor", storedProperty("DragCursor", StoredKind::Ident, StreamValue::ofIdent("crDrag")));
        t.add("Constraints.MaxHeight", storedProperty("Constraints.MaxHeight", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("Constraints.MaxWidth", storedProperty("Constraints.MaxWidth", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("Constraints.MinHeight", storedProperty("Constraints.MinHeight", StoredKind::Int, StreamValue::ofInteger(0)));
        t.add("Constraints.MinWidth", storedProperty("Constraints.MinWidth", StoredKind::Int, StreamValue::ofInteger(0)));
        return t;
    }();
    return t;
}

// Places aligned children first and anchored ones second. Results go to the widgets and not into
// design, so repeated layouts start from the same sizes and do not drift.
void layoutChildren(FormComponent& container) {
    QWidget* host = container.childHost();
    if (!host) return;
    // The room still free, cut down by each aligned control. In a 400 x 300 host, an alTop control
    // 30 high leaves y 30 to 299, and an alLeft one 100 wide then gets 270 in height, leaving 300
    // x 270 at (100, 30) for alClient.
    QRect client(QPoint(0, 0), host->size());
    auto alignOf = [](const WidgetComponent& w) { return w.textValue("Align"); };
    // Aligned controls take their edge in the order top, bottom, left, right, then client.
    for (const char* pass : {"alTop", "alBottom", "alLeft", "alRight", "alClient"}) {
        for (FormComponent* c : container.children) {
            auto* w = dynamic_cast<WidgetComponent*>(c);
            // Non-visual children fail the cast. isHidden() is used and not isVisible(), since a
            // child of a window not shown yet is not visible but still needs its place; a control
            // hidden explicitly takes no room.
            if (!w || !w->widget() || alignOf(*w) != pass || w->widget()->isHidden()) continue;
            QRect r = w->design;
            const std::string a = pass;
            if (a == "alTop") {
                r = QRect(client.left(), client.top(), client.width(), r.height());
                client.setTop(client.top() + r.height());
            } else if (a == "alBottom") {
                // QRect's bottom() and right() are the last pixel inside, hence the + 1: with
                // bottom 299 and height 20 the control starts at 280, and the free room ends at
                // 279.
                r = QRect(client.left(), client.bottom() + 1 - r.height(), client.width(), r.height());
                client.setBottom(client.bottom() - r.height());
            } else if (a == "alLeft") {
                r = QRect(client.left(), client.top(), r.width(), client.height());
                client.setLeft(client.left() + r.width());
            } else if (a == "alRight") {
                r = QRect(client.right() + 1 - r.width(), client.top(), r.width(), client.height());
                client.setRight(client.right() - r.width());
            } else {
                // Takes nothing from the free room, so several alClient children cover the same
                // rectangle.
                r = client;
            }
            w->widget()->setGeometry(r);
        }
    }
    // Anchored to the right or the bottom: the distance to that edge stays.
    for (FormComponent* c : container.children) {
        auto* w = dynamic_cast<WidgetComponent*>(c);
        if (!w || !w->widget() || alignOf(*w) != "alNone" || w->loading) continue;
        const auto anchors = w->value("Anchors").set;
        auto has = [&](const char* e) { return std::find(anchors.begin(), anchors.end(), std::string(e)) != anchors.end(); };
        QRect r = w->design;
        if (has("akRight")) {
            // With rightGap 10 and a host widened from 400 to 500, right is 490. A control
            // designed at x 300 and 90 wide moves to x 400, or with akLeft as well stays at 300
            // and grows to 190. The - 1 is QRect's inclusive edge again.
            const int right = host->width() - w->rightGap;
            if (has("akLeft"))
                r.setRight(right - 1);
            else
                r.moveRight(right - 1);
        }
        if (has("akBottom")) {
            // The same for height: with bottomGap 10 and a host grown to 360, a control at y 260
            // and 30 high moves to 320, or with akTop stretches to 90.
            const int bottom = host->height() - w->bottomGap;
            if (has("akTop"))
                r.setBottom(bottom - 1);
            else
                r.moveBottom(bottom - 1);
        }
        // Compared with the widget and not with design, so a control moved by other means returns
        // to its computed place, and one already there is left alone.
        if (r != w->widget()->geometry()) w->widget()->setGeometry(r);
    }
}

// Covers later resizes only; the first layout has to be asked for separately. The host owns the
// watcher and deletes it. Each call adds another one, so a second call for the same container
// would lay it out twice per resize.
void installLayoutWatcher(FormComponent& container) {
    if (QWidget* host = container.childHost()) host->installEventFilter(new LayoutWatcher(container, host));
}

}  // namespace qv::ui
