// The platform's form classes as Qt widgets, and the classes that keep their properties.
#include "screens/forms/component_registry.h"
#include "screens/forms/kept_properties.h"
#include "screens/forms/menu_components.h"
#include "screens/forms/picture_data.h"
#include "screens/forms/widget_component.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace qv::ui {

using core::StreamValue;
using core::StreamValueKind;

namespace {

// A frame that paints its caption (panels) aligned as the stream says.
class CaptionFrame final : public QFrame {
public:
    // Set by PanelControl::showCaption, which also asks for the repaint. An empty caption leaves
    // just the frame.
    QString caption;
    // Starts centred both ways, which equals the taCenter default in the panel's table, so the
    // constructor has no need to apply it.
    Qt::Alignment alignment = Qt::AlignCenter;

protected:
    void paintEvent(QPaintEvent* e) override {
        // The frame is painted first and the caption over it. Drawing in contentsRect() keeps the
        // text clear of the frame's lines.
        QFrame::paintEvent(e);
        if (caption.isEmpty()) return;
        QPainter p(this);
        // With TextShowMnemonic the caption &Save is drawn as Save with the S underlined, and &&
        // gives one ampersand.
        p.drawText(contentsRect(), static_cast<int>(alignment) | Qt::TextShowMnemonic, caption);
    }
};

// A shape drawn with its pen and brush.
class ShapeWidget final : public QWidget {
public:
    // These starting values repeat the defaults in ShapeControl's table. Its constructor does not
    // push the defaults into the widget, so a default changed there has to be changed here too.
    QColor brush = Qt::white, pen = Qt::black;
    int penWidth = 1;
    // Kept apart from the colour, so a shape can go from clear back to solid without losing its
    // brush colour.
    bool brushClear = false;
    std::string shape = "stRectangle";

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(pen, penWidth));
        if (brushClear)
            p.setBrush(Qt::NoBrush);
        else
            p.setBrush(brush);
        // A pen is drawn half to each side of the outline, so the rectangle is pulled in by half
        // its width to keep the stroke inside the widget. An odd pen needs one pixel more at the
        // right and bottom. A 100 by 50 widget gives 99 by 49 with pen 1 and 96 by 46 with pen 4.
        const int h = penWidth / 2;
        QRect r = rect().adjusted(h, h, -h - (penWidth % 2 ? 1 : 0), -h - (penWidth % 2 ? 1 : 0));
        // The equal-sided shapes use the shorter side and are centred in what is left. From 99 by
        // 49 the side is 49 and x becomes (99 - 49) / 2 = 25, with y at 0.
        if (shape == "stSquare" || shape == "stRoundSquare" || shape == "stCircle") {
            const int s = std::min(r.width(), r.height());
            r = QRect(r.x() + (r.width() - s) / 2, r.y() + (r.height() - s) / 2, s, s);
        }
        // The square has been sized above, so it is drawn by the last branch like a rectangle. An
        // unknown shape name ends there too.
        if (shape == "stEllipse" || shape == "stCircle")
            p.drawEllipse(r);
        else if (shape == "stRoundRect" || shape == "stRoundSquare")
            p.drawRoundedRect(r, 8, 8);
        else
            p.drawRect(r);
    }
};

// A widget component class with its own table on top of the common one.
template <class W>
class Control : public WidgetComponent {
public:
    // The same widget goes to the base class and into w_, so typed() needs no cast. The widget has
    // to be made in the constructor call, as the base takes it while it is being built.
    Control(std::string cls, const ComponentTable& t, W* w) : WidgetComponent(std::move(cls), t, w), w_(w) {}
    W* typed() const { return w_; }

private:
    // A typed second pointer to the base's widget. Nothing in this class deletes it.
    W* w_;
};

// Gives a property handler the typed widget. The cast is unchecked: W has to be the widget class
// of the component whose table holds the handler, or a base of it.
template <class W>
W* widgetOf(StoredComponent& s) {
    return static_cast<W*>(s.widget());
}

// Combines a stored horizontal alignment with the vertical part the caller picks. A name other
// than the two tested, taLeftJustify included, aligns left.
Qt::Alignment textAlignment(const std::string& a, Qt::Alignment vertical) {
    if (a == "taCenter") return Qt::AlignHCenter | vertical;
    if (a == "taRightJustify") return Qt::AlignRight | vertical;
    return Qt::AlignLeft | vertical;
}

// --- tables ------------------------------------------------------------------------------

ComponentProperty captionProperty(const char* name = "Caption") {
    // The handler goes through the virtual showCaption, so one property definition serves labels,
    // buttons, panels and group boxes, and each puts the text where its widget shows it. It passes
    // the stored bytes on, and showCaption converts them to UTF-8.
    return storedProperty(name, StoredKind::Text, StreamValue::ofString(""), [](StoredComponent& s, const StreamValue& v) {
        static_cast<WidgetComponent&>(s).showCaption(v.bytes());
    });
}

// Registers a factory for a component class whose constructor takes only the class name. The
// lambda keeps the pointer and not a copy of the text, so cls has to be a literal or live as long
// as the registry.
template <class C>
void add(ComponentRegistry& r, const char* cls) {
    r.add(cls, [cls] { return std::make_unique<C>(cls); });
}

// --- label ---------------------------------------------------------------------------------

class LabelControl final : public Control<QLabel> {
public:
    // Plain text stops QLabel from reading a caption that contains tags as rich text.
    explicit LabelControl(const char* cls) : Control(cls, table(), new QLabel) { typed()->setTextFormat(Qt::PlainText); }
    static const ComponentTable& table() {
        // Built on first use and then shared by every label, with the common widget table as its
        // parent. The other table() functions below work the same way. The table describes
        // properties; the values live in the component.
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            // Both label classes use this one table, so a TLabel also knows the rows kept for
            // TStaticText, such as BorderStyle.
            for (const char* cls : {"TLabel", "TStaticText"}) addKeptProperties(cls, t);
            t.add("Caption", captionProperty());
            t.add("AutoSize", storedProperty("AutoSize", StoredKind::Bool, StreamValue::ofBool(true)));
            // Alignment and Layout share a handler because Qt holds the horizontal and vertical
            // parts in one flag value; setting either one has to write both.
            t.add("Alignment", storedProperty("Alignment", StoredKind::Ident, StreamValue::ofIdent("taLeftJustify"), realign));
            t.add("Layout", storedProperty("Layout", StoredKind::Ident, StreamValue::ofIdent("tlTop"), realign));
            t.add("Transparent", storedProperty("Transparent", StoredKind::Bool, StreamValue::ofBool(false)));
            // A boolean is carried by the kind of the value, not by a number, so a value of any
            // kind but True counts as false.
            t.add("WordWrap", storedProperty("WordWrap", StoredKind::Bool, StreamValue::ofBool(false), [](StoredComponent& s, const StreamValue& v) {
                      widgetOf<QLabel>(s)->setWordWrap(v.kind == StreamValueKind::True);
                  }));
            t.add("ShowAccelChar", storedProperty("ShowAccelChar", StoredKind::Bool, StreamValue::ofBool(true)));
            t.add("FocusControl", storedProperty("FocusControl", StoredKind::Reference, StreamValue::nil()));
            return t;
        }();
        return t;
    }
    void showCaption(const std::string& text) override {
        QString s = QString::fromStdString(toUtf8(text));
        // The ampersands that mark access keys are taken out by hand, with a control character
        // standing in for doubled ones meanwhile. "Save && &Exit" loses its single & and ends as
        // "Save & Exit". With ShowAccelChar off the text is shown as given.
        if (boolValue("ShowAccelChar")) s.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
        typed()->setText(s);
    }
    void loaded() override {
        WidgetComponent::loaded();
        // QLabel starts out vertically centred while the default here is tlTop, so the alignment
        // is applied once even when the form sets neither property. The empty value is fine
        // because realign ignores it.
        realign(*this, {});
        // An auto-sized label fits its text; forms store the fitted size anyway.
        if (boolValue("AutoSize") && !boolValue("WordWrap") && !values.count("Width")) typed()->adjustSize();
    }

private:
    // Reads both settings from the component and not from the value passed in, so it relies on the
    // new value being stored before the handler runs. A layout other than tlCenter and tlBottom
    // puts the text at the top.
    static void realign(StoredComponent& s, const StreamValue&) {
        const std::string layout = s.textValue("Layout");
        const Qt::Alignment v = layout == "tlCenter" ? Qt::AlignVCenter : layout == "tlBottom" ? Qt::AlignBottom : Qt::AlignTop;
        widgetOf<QLabel>(s)->setAlignment(textAlignment(s.textValue("Alignment"), v));
    }
};

// --- buttons ---------------------------------------------------------------------------------

class ButtonControl final : public Control<QPushButton> {
public:
    explicit ButtonControl(const char* cls) : Control(cls, table(), new QPushButton) {}
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            // The plain and the glyph button share this table, so both know the rows kept for
            // either class. The glyph itself is stored and not drawn here.
            for (const char* cls : {"TButton", "TBitBtn"}) addKeptProperties(cls, t);
            t.add("Caption", captionProperty());
            // Passes the flag to QPushButton, whose dialog then presses the default button on
            // Enter.
            t.add("Default", storedProperty("Default", StoredKind::Bool, StreamValue::ofBool(false), [](StoredComponent& s, const StreamValue& v) {
                      widgetOf<QPushButton>(s)->setDefault(v.kind == StreamValueKind::True);
                  }));
            t.add("Cancel", storedProperty("Cancel", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("ModalResult", storedProperty("ModalResult", StoredKind::Any, StreamValue::ofInteger(0)));
            t.add("TabStop", storedProperty("TabStop", StoredKind::Bool, StreamValue::ofBool(true)));
            return t;
        }();
        return t;
    }
    // The ampersands stay in, unlike in a label, because QPushButton turns them into access keys
    // itself.
    void showCaption(const std::string& text) override { typed()->setText(QString::fromStdString(toUtf8(text))); }
};

class SpeedButtonControl final : public Control<QToolButton> {
public:
    explicit SpeedButtonControl(const char* cls) : Control(cls, table(), new QToolButton) {
        // With its default style a tool button that has an icon hides its text; this style shows
        // the caption next to it.
        typed()->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            t.add("Caption", captionProperty());
            // Auto-raise is Qt's flat look: the button draws its raised edge only while the mouse
            // is over it.
            t.add("Flat", storedProperty("Flat", StoredKind::Bool, StreamValue::ofBool(false), [](StoredComponent& s, const StreamValue& v) {
                      widgetOf<QToolButton>(s)->setAutoRaise(v.kind == StreamValueKind::True);
                  }));
            // From here to the end of the table the rows have no handler. They hold what the form
            // gave, and the button's look does not change with them.
            t.add("Glyph.Data", storedProperty("Glyph.Data", StoredKind::Binary, StreamValue::ofBinary("")));
            t.add("GroupIndex", storedProperty("GroupIndex", StoredKind::Int, StreamValue::ofInteger(0)));
            t.add("Down", storedProperty("Down", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("AllowAllUp", storedProperty("AllowAllUp", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("NumGlyphs", storedProperty("NumGlyphs", StoredKind::Int, StreamValue::ofInteger(1)));
            t.add("Layout", storedProperty("Layout", StoredKind::Ident, StreamValue::ofIdent("blGlyphLeft")));
            t.add("Margin", storedProperty("Margin", StoredKind::Int, StreamValue::ofInteger(-1)));
            t.add("Spacing", storedProperty("Spacing", StoredKind::Int, StreamValue::ofInteger(4)));
            t.add("Transparent", storedProperty("Transparent", StoredKind::Bool, StreamValue::ofBool(true)));
            return t;
        }();
        return t;
    }
    void showCaption(const std::string& text) override { typed()->setText(QString::fromStdString(toUtf8(text))); }
};

// --- containers --------------------------------------------------------------------------------

class PanelControl final : public Control<CaptionFrame> {
public:
    explicit PanelControl(const char* cls) : Control(cls, table(), new CaptionFrame) {
        // A plain child widget lets its parent's background through; this makes the panel fill its
        // own area with its background colour first.
        typed()->setAutoFillBackground(true);
        installLayoutWatcher(*this);
        // Applies the default bevel. The handlers run on a change, so without this call a panel
        // whose form sets no bevel would have a bare QFrame's look and not the raised edge its
        // table promises.
        restyle(*this, {});
    }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TPanel", t);
            t.add("Caption", captionProperty());
            // Uses the value it is given, as it needs no other setting. The vertical part is
            // fixed: a panel's caption is always in the middle of its height.
            t.add("Alignment", storedProperty("Alignment", StoredKind::Ident, StreamValue::ofIdent("taCenter"), [](StoredComponent& s, const StreamValue& v) {
                      widgetOf<CaptionFrame>(s)->alignment = textAlignment(v.bytes(), Qt::AlignVCenter);
                  }));
            t.add("BevelInner", storedProperty("BevelInner", StoredKind::Ident, StreamValue::ofIdent("bvNone"), restyle));
            t.add("BevelOuter", storedProperty("BevelOuter", StoredKind::Ident, StreamValue::ofIdent("bvRaised"), restyle));
            t.add("BevelWidth", storedProperty("BevelWidth", StoredKind::Int, StreamValue::ofInteger(1), restyle));
            t.add("BorderWidth", storedProperty("BorderWidth", StoredKind::Int, StreamValue::ofInteger(0)));
            t.add("BorderStyle", storedProperty("BorderStyle", StoredKind::Ident, StreamValue::ofIdent("bsNone")));
            t.add("FullRepaint", storedProperty("FullRepaint", StoredKind::Bool, StreamValue::ofBool(true)));
            t.add("Locked", storedProperty("Locked", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("ParentBackground", storedProperty("ParentBackground", StoredKind::Bool, StreamValue::ofBool(false)));
            return t;
        }();
        return t;
    }
    void showCaption(const std::string& text) override {
        typed()->caption = QString::fromStdString(toUtf8(text));
        // The caption is a plain field of the frame, so Qt does not notice the change and the
        // repaint has to be asked for.
        typed()->update();
    }

private:
    // Shapes the frame from the outer bevel: bvNone removes it, bvLowered sinks it, and another
    // value raises it. With the defaults this is a raised panel with a line width of 1.
    static void restyle(StoredComponent& s, const StreamValue&) {
        auto* f = widgetOf<CaptionFrame>(s);
        const std::string outer = s.textValue("BevelOuter");
        f->setFrameShape(outer == "bvNone" ? QFrame::NoFrame : QFrame::Panel);
        f->setFrameShadow(outer == "bvLowered" ? QFrame::Sunken : QFrame::Raised);
        f->setLineWidth(static_cast<int>(s.intValue("BevelWidth")));
    }
};

class GroupBoxControl final : public Control<QGroupBox> {
public:
    // A group box holds other controls, so like the panel and the scroll box it installs the
    // layout watcher when it is made.
    explicit GroupBoxControl(const char* cls) : Control(cls, table(), new QGroupBox) { installLayoutWatcher(*this); }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TGroupBox", t);
            t.add("Caption", captionProperty());
            return t;
        }();
        return t;
    }
    void showCaption(const std::string& text) override { typed()->setTitle(QString::fromStdString(toUtf8(text))); }
};

class ScrollBoxControl final : public Control<QScrollArea> {
public:
    // The inner widget is what scrolls. The scroll area takes ownership of it in setWidget, so
    // this class only keeps a plain pointer and must not delete it.
    explicit ScrollBoxControl(const char* cls) : Control(cls, table(), new QScrollArea), inner_(new QWidget) {
        typed()->setWidget(inner_);
        // The inner widget keeps the size that loaded() works out. Were it resizable, the scroll
        // area would fit it to the visible part instead.
        typed()->setWidgetResizable(false);
        installLayoutWatcher(*this);
    }
    // Children belong in the inner widget; placed directly on the scroll area they would stay
    // still while the rest scrolled.
    QWidget* childHost() const override { return inner_; }
    // Sizes the inner widget once the children have their places. It has to wait for the end of
    // loading, since a child added or moved later is not measured again here.
    void loaded() override {
        WidgetComponent::loaded();
        // The scrolled area holds every child.
        QRect all;
        // Unites the rectangles of the direct child widgets and skips objects that are not
        // widgets. With no children the rectangle stays null, its right edge is -1, and the size
        // below falls back to that of the viewport.
        for (QObject* o : inner_->children())
            if (auto* w = qobject_cast<QWidget*>(o)) all |= w->geometry();
        // QRect::right() is the last pixel inside, hence the + 1. A child at x 200 with width 150
        // ends at 349, so the inner width is 350 in a viewport 300 wide; a viewport 400 wide gives
        // 400.
        inner_->resize(std::max(all.right() + 1, typed()->viewport()->width()), std::max(all.bottom() + 1, typed()->viewport()->height()));
    }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TScrollBox", t);
            t.add("BorderStyle", storedProperty("BorderStyle", StoredKind::Ident, StreamValue::ofIdent("bsSingle")));
            // One flag rules both scroll bars. When it is off the bars stay hidden even if
            // children lie outside the visible part.
            t.add("AutoScroll", storedProperty("AutoScroll", StoredKind::Bool, StreamValue::ofBool(true), [](StoredComponent& s, const StreamValue& v) {
                      const auto policy = v.kind == StreamValueKind::True ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
                      widgetOf<QScrollArea>(s)->setHorizontalScrollBarPolicy(policy);
                      widgetOf<QScrollArea>(s)->setVerticalScrollBarPolicy(policy);
                  }));
            // Makes one row for each pairing of bar and setting, such as HorzScrollBar.Range, 26
            // in all. They share the kind Any because flags, numbers and colours are mixed here,
            // and none of them has a handler.
            for (const char* bar : {"HorzScrollBar", "VertScrollBar"})
                for (const char* p : {"Range", "Position", "Increment", "Visible", "Tracking", "Margin", "Size", "Style", "ButtonSize", "Smooth", "ParentColor", "Color", "ThumbSize"}) {
                    const std::string n = std::string(bar) + "." + p;
                    t.add(n, storedProperty(n, StoredKind::Any, StreamValue::ofInteger(0)));
                }
            return t;
        }();
        return t;
    }

private:
    QWidget* inner_;
};

// --- shapes and pictures ------------------------------------------------------------------------

class BevelControl final : public Control<QFrame> {
public:
    // Draws the default bevel at once, a sunken box, since a form that keeps both defaults would
    // never run the handler.
    explicit BevelControl(const char* cls) : Control(cls, table(), new QFrame) { restyle(*this, {}); }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            t.add("Shape", storedProperty("Shape", StoredKind::Ident, StreamValue::ofIdent("bsBox"), restyle));
            t.add("Style", storedProperty("Style", StoredKind::Ident, StreamValue::ofIdent("bsLowered"), restyle));
            return t;
        }();
        return t;
    }

private:
    // Both settings share this handler because Qt splits a frame into shape and shadow. The top
    // and bottom lines become a horizontal line, the left and right ones a vertical line, and
    // bsSpacer draws nothing. Names not tested for give a box.
    static void restyle(StoredComponent& s, const StreamValue&) {
        auto* f = widgetOf<QFrame>(s);
        const std::string shape = s.textValue("Shape");
        f->setFrameShape(shape == "bsTopLine" || shape == "bsBottomLine" ? QFrame::HLine
                         : shape == "bsLeftLine" || shape == "bsRightLine" ? QFrame::VLine
                         : shape == "bsSpacer"                             ? QFrame::NoFrame
                                                                           : QFrame::Box);
        // Sunken unless the style is exactly bsRaised.
        f->setFrameShadow(s.textValue("Style") == "bsRaised" ? QFrame::Raised : QFrame::Sunken);
    }
};

class ShapeControl final : public Control<ShapeWidget> {
public:
    explicit ShapeControl(const char* cls) : Control(cls, table(), new ShapeWidget) {}
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            t.add("Brush.Color", storedProperty("Brush.Color", StoredKind::Color, StreamValue::ofIdent("clWhite"), repaint));
            t.add("Brush.Style", storedProperty("Brush.Style", StoredKind::Ident, StreamValue::ofIdent("bsSolid"), repaint));
            t.add("Pen.Color", storedProperty("Pen.Color", StoredKind::Color, StreamValue::ofIdent("clBlack"), repaint));
            // Pen.Mode and Pen.Style are kept without a handler, so the outline is drawn solid
            // whatever they say.
            t.add("Pen.Mode", storedProperty("Pen.Mode", StoredKind::Ident, StreamValue::ofIdent("pmCopy")));
            t.add("Pen.Style", storedProperty("Pen.Style", StoredKind::Ident, StreamValue::ofIdent("psSolid")));
            t.add("Pen.Width", storedProperty("Pen.Width", StoredKind::Int, StreamValue::ofInteger(1), repaint));
            t.add("Shape", storedProperty("Shape", StoredKind::Ident, StreamValue::ofIdent("stRectangle"), repaint));
            return t;
        }();
        return t;
    }

private:
    // Copies the settings into the widget's fields in one go, whichever of them changed, and asks
    // for a repaint. The drawing rules are in ShapeWidget::paintEvent, which tests the shape by
    // its stored name.
    static void repaint(StoredComponent& s, const StreamValue&) {
        auto* w = widgetOf<ShapeWidget>(s);
        w->brush = colorOf(s.value("Brush.Color"));
        w->brushClear = s.textValue("Brush.Style") == "bsClear";
        w->pen = colorOf(s.value("Pen.Color"));
        w->penWidth = static_cast<int>(s.intValue("Pen.Width"));
        w->shape = s.textValue("Shape");
        w->update();
    }
};

class ImageControl final : public Control<QLabel> {
public:
    explicit ImageControl(const char* cls) : Control(cls, table(), new QLabel) {}
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            // The picture, Center and Stretch share one handler. Changing a flag therefore decodes
            // the picture again from the stored bytes; no decoded copy is kept in the component.
            t.add("Picture.Data", storedProperty("Picture.Data", StoredKind::Binary, StreamValue::ofBinary(""), redraw));
            t.add("AutoSize", storedProperty("AutoSize", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("Center", storedProperty("Center", StoredKind::Bool, StreamValue::ofBool(false), redraw));
            t.add("Stretch", storedProperty("Stretch", StoredKind::Bool, StreamValue::ofBool(false), redraw));
            t.add("Proportional", storedProperty("Proportional", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("Transparent", storedProperty("Transparent", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("IncrementalDisplay", storedProperty("IncrementalDisplay", StoredKind::Bool, StreamValue::ofBool(false)));
            return t;
        }();
        return t;
    }

private:
    static void redraw(StoredComponent& s, const StreamValue&) {
        auto* l = widgetOf<QLabel>(s);
        // Data that is empty or cannot be decoded gives a null image, which becomes a null pixmap
        // and leaves the label blank. The old picture does not stay on screen.
        const QImage image = pictureImage(s.value("Picture.Data").text);
        l->setPixmap(QPixmap::fromImage(image));
        // Scaled contents fill the whole label and do not keep the picture's proportions, so the
        // alignment below only shows when Stretch is off.
        l->setScaledContents(s.boolValue("Stretch"));
        l->setAlignment(s.boolValue("Center") ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    }
};

// --- lists, edits, ranges ---------------------------------------------------------------------------

class ListBoxControl final : public Control<QListWidget> {
public:
    // The window colour is applied by hand because the default in the table does not run the Color
    // handler. The two clWindow names have to stay the same.
    explicit ListBoxControl(const char* cls) : Control(cls, table(), new QListWidget) { applyColor(colorOf(StreamValue::ofIdent("clWindow"))); }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TListBox", t);
            // Replaces the whole list: the old items are cleared before the stored lines are
            // added. A value that is not a string list counts as an empty one, so the box ends up
            // empty.
            t.add("Items.Strings", storedProperty("Items.Strings", StoredKind::Strings, stringsValue({}), [](StoredComponent& s, const StreamValue& v) {
                      auto* l = widgetOf<QListWidget>(s);
                      l->clear();
                      const auto lines = streamStrings(v).value_or(std::vector<std::string>{});
                      for (const auto& line : lines) l->addItem(QString::fromStdString(toUtf8(line)));
                  }));
            t.add("ItemHeight", storedProperty("ItemHeight", StoredKind::Int, StreamValue::ofInteger(16)));
            t.add("Sorted", storedProperty("Sorted", StoredKind::Bool, StreamValue::ofBool(false), [](StoredComponent& s, const StreamValue& v) {
                      widgetOf<QListWidget>(s)->setSortingEnabled(v.kind == StreamValueKind::True);
                  }));
            // MultiSelection lets each click switch one item on or off. ExtendedSelect, in the
            // next row, is stored but not looked at here.
            t.add("MultiSelect", storedProperty("MultiSelect", StoredKind::Bool, StreamValue::ofBool(false), [](StoredComponent& s, const StreamValue& v) {
                      widgetOf<QListWidget>(s)->setSelectionMode(v.kind == StreamValueKind::True ? QAbstractItemView::MultiSelection
                                                                                                  : QAbstractItemView::SingleSelection);
                  }));
            t.add("ExtendedSelect", storedProperty("ExtendedSelect", StoredKind::Bool, StreamValue::ofBool(true)));
            t.add("Columns", storedProperty("Columns", StoredKind::Int, StreamValue::ofInteger(0)));
            t.add("Style", storedProperty("Style", StoredKind::Ident, StreamValue::ofIdent("lbStandard")));
            t.add("BorderStyle", storedProperty("BorderStyle", StoredKind::Ident, StreamValue::ofIdent("bsSingle")));
            t.add("IntegralHeight", storedProperty("IntegralHeight", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("TabWidth", storedProperty("TabWidth", StoredKind::Int, StreamValue::ofInteger(0)));
            t.add("TabStop", storedProperty("TabStop", StoredKind::Bool, StreamValue::ofBool(true)));
            // The new colour goes through applyColor, the same way the constructor sets the first
            // one.
            t.add("Color", storedProperty("Color", StoredKind::Color, StreamValue::ofIdent("clWindow"), [](StoredComponent& s, const StreamValue& v) {
                      static_cast<WidgetComponent&>(s).applyColor(colorOf(v));
                  }));
            return t;
        }();
        return t;
    }
};

class MemoControl final : public Control<QPlainTextEdit> {
public:
    // As in the list box, the default colour has to be applied by hand when the memo is made.
    explicit MemoControl(const char* cls) : Control(cls, table(), new QPlainTextEdit) { applyColor(colorOf(StreamValue::ofIdent("clWindow"))); }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TMemo", t);
            // Joins the lines with a line feed between them and none at the end, so the lines a
            // and b become the text "a\nb". An empty or unusable value clears the memo.
            t.add("Lines.Strings", storedProperty("Lines.Strings", StoredKind::Strings, stringsValue({}), [](StoredComponent& s, const StreamValue& v) {
                      QStringList lines;
                      const auto stored = streamStrings(v).value_or(std::vector<std::string>{});
                      for (const auto& line : stored) lines << QString::fromStdString(toUtf8(line));
                      widgetOf<QPlainTextEdit>(s)->setPlainText(lines.join('\n'));
                  }));
            t.add("ReadOnly", storedProperty("ReadOnly", StoredKind::Bool, StreamValue::ofBool(false), [](StoredComponent& s, const StreamValue& v) {
                      widgetOf<QPlainTextEdit>(s)->setReadOnly(v.kind == StreamValueKind::True);
                  }));
            t.add("ScrollBars", storedProperty("ScrollBars", StoredKind::Ident, StreamValue::ofIdent("ssNone")));
            // Wrapping at the widget's width is also Qt's own starting mode, so the default of
            // true needs no call in the constructor.
            t.add("WordWrap", storedProperty("WordWrap", StoredKind::Bool, StreamValue::ofBool(true), [](StoredComponent& s, const StreamValue& v) {
                      widgetOf<QPlainTextEdit>(s)->setLineWrapMode(v.kind == StreamValueKind::True ? QPlainTextEdit::WidgetWidth
                                                                                                  : QPlainTextEdit::NoWrap);
                  }));
            t.add("MaxLength", storedProperty("MaxLength", StoredKind::Int, StreamValue::ofInteger(0)));
            t.add("WantReturns", storedProperty("WantReturns", StoredKind::Bool, StreamValue::ofBool(true)));
            t.add("WantTabs", storedProperty("WantTabs", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("Alignment", storedProperty("Alignment", StoredKind::Ident, StreamValue::ofIdent("taLeftJustify")));
            t.add("BorderStyle", storedProperty("BorderStyle", StoredKind::Ident, StreamValue::ofIdent("bsSingle")));
            t.add("TabStop", storedProperty("TabStop", StoredKind::Bool, StreamValue::ofBool(true)));
            t.add("Color", storedProperty("Color", StoredKind::Color, StreamValue::ofIdent("clWindow"), [](StoredComponent& s, const StreamValue& v) {
                      static_cast<WidgetComponent&>(s).applyColor(colorOf(v));
                  }));
            return t;
        }();
        return t;
    }
};

class SpinEditControl final : public Control<QSpinBox> {
public:
    // A new QSpinBox accepts only 0 to 99. Applying the limits now opens it to the full range that
    // the defaults of 0 and 0 stand for.
    explicit SpinEditControl(const char* cls) : Control(cls, table(), new QSpinBox) { limits(*this, {}); }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TSpinEdit", t);
            // The limits and the value share one handler because they depend on each other: the
            // box clips its value to the range it has at that moment.
            t.add("MaxValue", storedProperty("MaxValue", StoredKind::Int, StreamValue::ofInteger(0), limits));
            t.add("MinValue", storedProperty("MinValue", StoredKind::Int, StreamValue::ofInteger(0), limits));
            t.add("Value", storedProperty("Value", StoredKind::Int, StreamValue::ofInteger(0), limits));
            t.add("Increment", storedProperty("Increment", StoredKind::Int, StreamValue::ofInteger(1), [](StoredComponent& s, const StreamValue& v) {
                      widgetOf<QSpinBox>(s)->setSingleStep(static_cast<int>(v.integer));
                  }));
            t.add("EditorEnabled", storedProperty("EditorEnabled", StoredKind::Bool, StreamValue::ofBool(true)));
            t.add("MaxLength", storedProperty("MaxLength", StoredKind::Int, StreamValue::ofInteger(0)));
            t.add("TabStop", storedProperty("TabStop", StoredKind::Bool, StreamValue::ofBool(true)));
            return t;
        }();
        return t;
    }

private:
    // Rereads the three settings each time, so they may arrive in any order. If the maximum is
    // below the minimum, Qt lets only the minimum through.
    static void limits(StoredComponent& s, const StreamValue&) {
        auto* b = widgetOf<QSpinBox>(s);
        const auto lo = s.intValue("MinValue"), hi = s.intValue("MaxValue");
        // Both limits 0: no limits.
        if (lo == 0 && hi == 0)
            b->setRange(INT32_MIN, INT32_MAX);
        else
            b->setRange(static_cast<int>(lo), static_cast<int>(hi));
        // Set last, after the range. With MinValue 10 and MaxValue still 0 the box is pinned to
        // 10, but the stored Value of 50 is untouched. When MaxValue 100 arrives the range opens
        // and 50 is applied.
        b->setValue(static_cast<int>(s.intValue("Value")));
    }
};

class TrackBarControl final : public Control<QSlider> {
public:
    // A new QSlider runs from 0 to 99, while the default range here is 0 to 10; this call brings
    // the widget into line before a form sets anything.
    explicit TrackBarControl(const char* cls) : Control(cls, table(), new QSlider(Qt::Horizontal)) { range(*this, {}); }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TTrackBar", t);
            t.add("Max", storedProperty("Max", StoredKind::Int, StreamValue::ofInteger(10), range));
            t.add("Min", storedProperty("Min", StoredKind::Int, StreamValue::ofInteger(0), range));
            t.add("Position", storedProperty("Position", StoredKind::Int, StreamValue::ofInteger(0), range));
            t.add("Orientation", storedProperty("Orientation", StoredKind::Ident, StreamValue::ofIdent("trHorizontal"), range));
            t.add("Frequency", storedProperty("Frequency", StoredKind::Int, StreamValue::ofInteger(1)));
            t.add("LineSize", storedProperty("LineSize", StoredKind::Int, StreamValue::ofInteger(1)));
            t.add("PageSize", storedProperty("PageSize", StoredKind::Int, StreamValue::ofInteger(2)));
            t.add("SelEnd", storedProperty("SelEnd", StoredKind::Int, StreamValue::ofInteger(0)));
            t.add("SelStart", storedProperty("SelStart", StoredKind::Int, StreamValue::ofInteger(0)));
            t.add("TickMarks", storedProperty("TickMarks", StoredKind::Ident, StreamValue::ofIdent("tmBottomRight")));
            t.add("TickStyle", storedProperty("TickStyle", StoredKind::Ident, StreamValue::ofIdent("tsAuto")));
            t.add("TabStop", storedProperty("TabStop", StoredKind::Bool, StreamValue::ofBool(true)));
            return t;
        }();
        return t;
    }

private:
    // Works like the spin box's limits: the range is set before the position, so a position stored
    // before its range arrived comes right on the next call. Qt clips the position shown, and the
    // stored one stays as given. An orientation other than trVertical is horizontal.
    static void range(StoredComponent& s, const StreamValue&) {
        auto* b = widgetOf<QSlider>(s);
        b->setOrientation(s.textValue("Orientation") == "trVertical" ? Qt::Vertical : Qt::Horizontal);
        b->setRange(static_cast<int>(s.intValue("Min")), static_cast<int>(s.intValue("Max")));
        b->setValue(static_cast<int>(s.intValue("Position")));
    }
};

class ProgressControl final : public Control<QProgressBar> {
public:
    // Serves two classes that show the same widget but name their settings differently. The table
    // is chosen from the parameter because the base class is built before the gauge_ member has a
    // value.
    ProgressControl(const char* cls, bool gauge) : Control(cls, gauge ? gaugeTable() : table(), new QProgressBar), gauge_(gauge) {
        // Puts the default range, position and text setting of the chosen table into the widget.
        update(*this, {});
    }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TProgressBar", t);
            t.add("Min", storedProperty("Min", StoredKind::Int, StreamValue::ofInteger(0), update));
            t.add("Max", storedProperty("Max", StoredKind::Int, StreamValue::ofInteger(100), update));
            t.add("Position", storedProperty("Position", StoredKind::Int, StreamValue::ofInteger(0), update));
            t.add("Step", storedProperty("Step", StoredKind::Int, StreamValue::ofInteger(10)));
            t.add("Smooth", storedProperty("Smooth", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("Orientation", storedProperty("Orientation", StoredKind::Ident, StreamValue::ofIdent("pbHorizontal"), update));
            return t;
        }();
        return t;
    }
    // The gauge's own names for what the progress bar calls Min, Max and Position. It starts from
    // the common widget table and not from table(), so a gauge does not have those three under the
    // other names.
    static const ComponentTable& gaugeTable() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            t.add("MinValue", storedProperty("MinValue", StoredKind::Int, StreamValue::ofInteger(0), update));
            t.add("MaxValue", storedProperty("MaxValue", StoredKind::Int, StreamValue::ofInteger(100), update));
            t.add("Progress", storedProperty("Progress", StoredKind::Int, StreamValue::ofInteger(0), update));
            t.add("Kind", storedProperty("Kind", StoredKind::Ident, StreamValue::ofIdent("gkHorizontalBar"), update));
            // The two colours are stored without a handler; the bar is drawn in the style's own
            // colours.
            t.add("ForeColor", storedProperty("ForeColor", StoredKind::Color, StreamValue::ofIdent("clBlack")));
            t.add("BackColor", storedProperty("BackColor", StoredKind::Color, StreamValue::ofIdent("clWhite")));
            t.add("ShowText", storedProperty("ShowText", StoredKind::Bool, StreamValue::ofBool(true), update));
            t.add("BorderStyle", storedProperty("BorderStyle", StoredKind::Ident, StreamValue::ofIdent("bsSingle")));
            return t;
        }();
        return t;
    }

private:
    // Shared by both tables. Each branch reads only names that its own table defines, so a new
    // setting with this handler belongs in the branch of its table.
    static void update(StoredComponent& s, const StreamValue&) {
        auto* b = widgetOf<QProgressBar>(s);
        // A component counts as a gauge by its class name or by having a Progress property, so a
        // class registered under another name with the gauge table works too.
        const bool gauge = s.className() == "TGauge" || s.properties().find("Progress");
        if (gauge) {
            b->setRange(static_cast<int>(s.intValue("MinValue")), static_cast<int>(s.intValue("MaxValue")));
            b->setValue(static_cast<int>(s.intValue("Progress")));
            b->setTextVisible(s.boolValue("ShowText"));
            // Only gkVerticalBar stands upright; another kind is shown as a horizontal bar.
            b->setOrientation(s.textValue("Kind") == "gkVerticalBar" ? Qt::Vertical : Qt::Horizontal);
        } else {
            // If both ends are 0, Qt shows its moving busy display and no position.
            b->setRange(static_cast<int>(s.intValue("Min")), static_cast<int>(s.intValue("Max")));
            b->setValue(static_cast<int>(s.intValue("Position")));
            // Qt writes a percentage on the bar by default; the plain progress bar has no setting
            // for it and goes without.
            b->setTextVisible(false);
            b->setOrientation(s.textValue("Orientation") == "pbVertical" ? Qt::Vertical : Qt::Horizontal);
        }
    }
    bool gauge_;
};

// --- bars --------------------------------------------------------------------------------------

class StatusBarControl final : public Control<QFrame> {
public:
    explicit StatusBarControl(const char* cls) : Control(cls, table(), new QFrame) {
        // Starts at a height of 19 and no width. A form that gives its own bounds replaces this.
        design = QRect(0, 0, 0, 19);
        // Written straight into the stored values and not left to the table's default, so Align
        // counts as set even when the form does not name it.
        values["Align"] = StreamValue::ofIdent("alBottom");
        // The frame owns this layout as its parent. rebuild() fetches it back and casts it to
        // QHBoxLayout without a check, so the type has to stay the same in both places.
        auto* row = new QHBoxLayout(typed());
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(2);
    }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TStatusBar", t);
            t.add("Align", storedProperty("Align", StoredKind::Ident, StreamValue::ofIdent("alBottom")));
            // The default is a value without items, which makes no panels. The three rows with the
            // rebuild handler decide together which labels the bar shows.
            t.add("Panels", storedProperty("Panels", StoredKind::Collection, StreamValue{}, rebuild));
            t.add("SimplePanel", storedProperty("SimplePanel", StoredKind::Bool, StreamValue::ofBool(false), rebuild));
            t.add("SimpleText", storedProperty("SimpleText", StoredKind::Text, StreamValue::ofString(""), rebuild));
            t.add("SizeGrip", storedProperty("SizeGrip", StoredKind::Bool, StreamValue::ofBool(true)));
            return t;
        }();
        return t;
    }
    // The text of panel i (from 0).
    QLabel* panel(int i) const { return i >= 0 && i < static_cast<int>(labels_.size()) ? labels_[static_cast<std::size_t>(i)] : nullptr; }
    // Throws all labels away and makes them again from the stored settings. A label pointer
    // obtained from panel() or statusPanelOf() is therefore dead after a change to Panels,
    // SimplePanel or SimpleText and has to be fetched anew.
    static void rebuild(StoredComponent& s, const StreamValue&) {
        auto& bar = static_cast<StatusBarControl&>(s);
        // Deleting a label also takes it out of the layout, so the loop further down is left with
        // what is not a label, such as the stretch at the end.
        for (QLabel* l : bar.labels_) delete l;
        bar.labels_.clear();
        auto* row = static_cast<QHBoxLayout*>(bar.typed()->layout());
        while (row->count()) delete row->takeAt(0);
        // Adds one sunken label. A positive width fixes it, with stretch 0; a width of 0 or less
        // leaves it free to grow, with stretch 1.
        auto addLabel = [&](const std::string& text, int width) {
            auto* l = new QLabel(QString::fromStdString(toUtf8(text)), bar.typed());
            l->setFrameShape(QFrame::Panel);
            l->setFrameShadow(QFrame::Sunken);
            if (width > 0) l->setFixedWidth(width);
            row->addWidget(l, width > 0 ? 0 : 1);
            bar.labels_.push_back(l);
        };
        // In simple mode one label fills the bar, it has index 0, and the stored Panels are left
        // alone for when the mode ends.
        if (s.boolValue("SimplePanel")) {
            addLabel(s.textValue("SimpleText"), 0);
            return;
        }
        // Held in a local so that the items stay alive for the whole loop.
        const StreamValue panels = s.value("Panels");
        for (const auto& item : panels.items) {
            std::string text;
            // The width for an item that has none or whose Width is not an integer. Two panels,
            // one with Width 100 and one without, come out 100 and 50 wide.
            int width = 50;
            for (const auto& p : item.properties) {
                // Other properties of the item are passed over. If a name came twice, the later
                // one would count.
                if (core::sameName(p.name, "Text")) text = p.value.bytes();
                if (core::sameName(p.name, "Width") && p.value.isInteger()) width = static_cast<int>(p.value.integer);
            }
            addLabel(text, width);
        }
        // Takes up the remaining space, so panels of fixed width stay together at the left.
        row->addStretch(1);
    }

private:
    // The position in this list is the panel's index. The labels belong to the frame as its
    // children; rebuild() keeps the list and the frame in step.
    std::vector<QLabel*> labels_;
};

class ToolBarControl final : public Control<QFrame> {
public:
    explicit ToolBarControl(const char* cls) : Control(cls, table(), new QFrame) {
        // Starts 29 high and without a width. As with the status bar, Align is stored as a set
        // value, here at the top.
        design = QRect(0, 0, 0, 29);
        values["Align"] = StreamValue::ofIdent("alTop");
    }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TToolBar", t);
            t.add("Align", storedProperty("Align", StoredKind::Ident, StreamValue::ofIdent("alTop")));
            t.add("AutoSize", storedProperty("AutoSize", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("ButtonHeight", storedProperty("ButtonHeight", StoredKind::Int, StreamValue::ofInteger(22)));
            t.add("ButtonWidth", storedProperty("ButtonWidth", StoredKind::Int, StreamValue::ofInteger(23)));
            // A plain stored text and not captionProperty(), so setting it does not call
            // showCaption: the bar keeps its caption and does not show it.
            t.add("Caption", storedProperty("Caption", StoredKind::Text, StreamValue::ofString("")));
            t.add("EdgeBorders", storedProperty("EdgeBorders", StoredKind::Set, StreamValue::ofSet({"ebTop"})));
            t.add("Flat", storedProperty("Flat", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("Images", storedProperty("Images", StoredKind::Reference, StreamValue::nil()));
            t.add("Indent", storedProperty("Indent", StoredKind::Int, StreamValue::ofInteger(0)));
            t.add("ShowCaptions", storedProperty("ShowCaptions", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("Wrapable", storedProperty("Wrapable", StoredKind::Bool, StreamValue::ofBool(true)));
            return t;
        }();
        return t;
    }
};

class ToolButtonControl final : public Control<QToolButton> {
public:
    explicit ToolButtonControl(const char* cls) : Control(cls, table(), new QToolButton) {}
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            addKeptProperties("TToolButton", t);
            t.add("Caption", captionProperty());
            t.add("ImageIndex", storedProperty("ImageIndex", StoredKind::Int, StreamValue::ofInteger(-1)));
            t.add("Style", storedProperty("Style", StoredKind::Ident, StreamValue::ofIdent("tbsButton")));
            t.add("Grouped", storedProperty("Grouped", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("Down", storedProperty("Down", StoredKind::Bool, StreamValue::ofBool(false)));
            t.add("Wrap", storedProperty("Wrap", StoredKind::Bool, StreamValue::ofBool(false)));
            // The menu item and drop-down menu are kept as references only; nothing here connects
            // them to the tool button.
            t.add("MenuItem", storedProperty("MenuItem", StoredKind::Reference, StreamValue::nil()));
            t.add("DropdownMenu", storedProperty("DropdownMenu", StoredKind::Reference, StreamValue::nil()));
            return t;
        }();
        return t;
    }
    void showCaption(const std::string& text) override { typed()->setText(QString::fromStdString(toUtf8(text))); }
};

// --- non-visual ----------------------------------------------------------------------------------

class ImageListComponent final : public NonVisualComponent {
public:
    // Carries the image list's settings as values. None of the rows has a handler and no image is
    // decoded from the Bitmap data here.
    explicit ImageListComponent(const char* cls) : NonVisualComponent(cls, table()) {}
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&NonVisualComponent::table());
            t.add("Bitmap", storedProperty("Bitmap", StoredKind::Binary, StreamValue::ofBinary("")));
            t.add("Height", storedProperty("Height", StoredKind::Int, StreamValue::ofInteger(16)));
            t.add("Width", storedProperty("Width", StoredKind::Int, StreamValue::ofInteger(16)));
            t.add("AllocBy", storedProperty("AllocBy", StoredKind::Int, StreamValue::ofInteger(4)));
            t.add("BkColor", storedProperty("BkColor", StoredKind::Color, StreamValue::ofIdent("clNone")));
            t.add("BlendColor", storedProperty("BlendColor", StoredKind::Color, StreamValue::ofIdent("clNone")));
            t.add("DrawingStyle", storedProperty("DrawingStyle", StoredKind::Ident, StreamValue::ofIdent("dsNormal")));
            t.add("ImageType", storedProperty("ImageType", StoredKind::Ident, StreamValue::ofIdent("itImage")));
            t.add("Masked", storedProperty("Masked", StoredKind::Bool, StreamValue::ofBool(true)));
            t.add("ShareImages", storedProperty("ShareImages", StoredKind::Bool, StreamValue::ofBool(false)));
            return t;
        }();
        return t;
    }
};

class TimerComponent final : public NonVisualComponent {
public:
    // The timer is created stopped and owned by the component, so a pointer from timerOf() is good
    // only as long as the component lives.
    explicit TimerComponent(const char* cls) : NonVisualComponent(cls, table()), timer_(std::make_unique<QTimer>()) {}
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&NonVisualComponent::table());
            // By default a timer is on with 1000 ms, so one whose form sets neither property
            // starts to run when loading ends.
            t.add("Enabled", storedProperty("Enabled", StoredKind::Bool, StreamValue::ofBool(true), restart));
            t.add("Interval", storedProperty("Interval", StoredKind::Int, StreamValue::ofInteger(1000), restart));
            return t;
        }();
        return t;
    }
    QTimer* timer() const { return timer_.get(); }
    // Starts the timer for the first time. The loading flag has to be off by now, or restart()
    // returns without doing anything.
    void loaded() override { restart(*this, {}); }

private:
    static void restart(StoredComponent& s, const StreamValue&) {
        auto& t = static_cast<TimerComponent&>(s);
        // While the form loads, changes are only stored. A timer thus cannot fire into a form
        // whose other components are not there yet, and Enabled and Interval may come in either
        // order.
        if (t.loading) return;
        // Stopping first covers both ways of turning it off, Enabled false and an interval of 0 or
        // less. Otherwise the count starts over with the new interval.
        t.timer_->stop();
        const auto interval = t.intValue("Interval");
        // An interval of 0 has to be kept out, since a QTimer would then fire on each pass of the
        // event loop.
        if (t.boolValue("Enabled") && interval > 0) t.timer_->start(static_cast<int>(interval));
    }
    std::unique_ptr<QTimer> timer_;
};

// --- classes that keep what they are given -------------------------------------------------------

template <class W>
class KeepingControl final : public Control<W> {
public:
    // keepsAll is set before a form can hand over any property, so names missing from the table
    // are kept as well. The this-> is needed because the base class depends on W.
    explicit KeepingControl(const char* cls) : Control<W>(cls, table(), new W) { this->keepsAll = true; }
    static const ComponentTable& table() {
        // Each widget type W gets its own copy of this static table.
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            t.add("Caption", captionProperty("Caption"));
            // Text is what the control holds now, typed or set.
            ComponentProperty text = captionProperty("Text");
            // Replaces only the reading side of the property. Setting Text still goes through
            // showCaption, but reading asks the widget, so what the user typed is returned and not
            // the last value set.
            text.get = [](const FormComponent& c) {
                const QWidget* w = c.widget();
                // fromUtf8 undoes the toUtf8 of showCaption, so text that was set and not edited
                // should read back in the form's own encoding.
                if (const auto* e = qobject_cast<const QLineEdit*>(w)) return StreamValue::ofString(fromUtf8(e->text().toStdString()));
                if (const auto* b = qobject_cast<const QComboBox*>(w)) return StreamValue::ofString(fromUtf8(b->currentText().toStdString()));
                if (const auto* m = qobject_cast<const QPlainTextEdit*>(w)) return StreamValue::ofString(fromUtf8(m->toPlainText().toStdString()));
                const auto& s = static_cast<const StoredComponent&>(c);
                // Reached for widgets without editable text, such as a push button or group box.
                // They return what was last set, or an empty string if nothing was.
                auto it = s.values.find("Text");
                return it != s.values.end() ? it->second : StreamValue::ofString("");
            };
            t.add("Text", std::move(text));
            return t;
        }();
        return t;
    }
    // The branch is chosen at compile time from W, since the calls differ in name between widget
    // classes. Caption and Text both arrive here, so the one set last is shown. A plain QWidget,
    // as used for a tab sheet, matches no branch and shows nothing itself.
    void showCaption(const std::string& text) override {
        const QString s = QString::fromStdString(toUtf8(text));
        W* w = this->typed();
        if constexpr (std::is_base_of_v<QLineEdit, W>)
            w->setText(s);
        else if constexpr (std::is_base_of_v<QAbstractButton, W>)
            w->setText(s);
        else if constexpr (std::is_base_of_v<QComboBox, W>)
            w->setEditText(s);
        else if constexpr (std::is_base_of_v<QPlainTextEdit, W>)
            w->setPlainText(s);
        else if constexpr (std::is_base_of_v<QGroupBox, W>)
            w->setTitle(s);
    }
};

// A non-visual counterpart of KeepingControl. It uses the common table unchanged, as keepsAll
// takes care of every name that is not in it.
class KeepingComponent final : public NonVisualComponent {
public:
    explicit KeepingComponent(const char* cls) : NonVisualComponent(cls, NonVisualComponent::table()) { keepsAll = true; }
};

}  // namespace

// The widget of a timer component, for the form's event routing.
QTimer* timerOf(FormComponent& c) {
    // The cast is checked, so a caller may pass any component and gets null when it is not a
    // timer. The component keeps ownership.
    auto* t = dynamic_cast<TimerComponent*>(&c);
    return t ? t->timer() : nullptr;
}

// Null for a component that is not a status bar and for an index outside its panels. The label
// lasts only until the bar is next rebuilt, so it should not be stored.
QLabel* statusPanelOf(FormComponent& c, int index) {
    auto* s = dynamic_cast<StatusBarControl*>(&c);
    return s ? s->panel(index) : nullptr;
}

// Ties the class names found in forms to the components above. Where two names share a component,
// the name passed on tells them apart afterwards.
void registerPlatformControls(ComponentRegistry& r) {
    add<LabelControl>(r, "TLabel");
    add<LabelControl>(r, "TStaticText");
    add<ButtonControl>(r, "TButton");
    add<ButtonControl>(r, "TBitBtn");
    add<SpeedButtonControl>(r, "TSpeedButton");
    add<PanelControl>(r, "TPanel");
    add<GroupBoxControl>(r, "TGroupBox");
    add<BevelControl>(r, "TBevel");
    add<ShapeControl>(r, "TShape");
    add<ImageControl>(r, "TImage");
    add<ImageListComponent>(r, "TImageList");
    add<ListBoxControl>(r, "TListBox");
    add<MemoControl>(r, "TMemo");
    add<SpinEditControl>(r, "TSpinEdit");
    add<TrackBarControl>(r, "TTrackBar");
    // These two do not use add(), because their constructor also needs to know which of its two
    // property tables applies.
    r.add("TProgressBar", [] { return std::make_unique<ProgressControl>("TProgressBar", false); });
    r.add("TGauge", [] { return std::make_unique<ProgressControl>("TGauge", true); });
    add<StatusBarControl>(r, "TStatusBar");
    add<ToolBarControl>(r, "TToolBar");
    add<ToolButtonControl>(r, "TToolButton");
    add<ScrollBoxControl>(r, "TScrollBox");
    add<TimerComponent>(r, "TTimer");
    // The same component as TTimer; timerOf() therefore finds both.
    add<TimerComponent>(r, "TRtnTimer");
    // The menu classes come along with the platform controls, so a caller registers them through
    // this one function.
    registerMenuComponents(r);
}

void registerKeepingControls(ComponentRegistry& r) {
    r.add("TGlyphBtn", [] { return std::make_unique<KeepingControl<QPushButton>>("TGlyphBtn"); });
    // A sheet is a page of its page control: the tab shows its caption.
    r.add("TTabSheet", [] { return std::make_unique<KeepingControl<QWidget>>("TTabSheet"); });
    // Shown as an empty titled box: the caption becomes the title and the other settings are kept.
    r.add("TQelBrowser", [] { return std::make_unique<KeepingControl<QGroupBox>>("TQelBrowser"); });
    // The lambda copies the pointer on each pass, so each class keeps its own name after the loop
    // variable has moved on.
    for (const char* cls : {"TAlarmClock", "TDreamDesigner"})
        r.add(cls, [cls] { return std::make_unique<KeepingComponent>(cls); });
}

}  // namespace qv::ui
