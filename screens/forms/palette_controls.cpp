// Classes of the screen painter's palette that forms hold and the run time shows without
// acting on them: gradients, labels with effects, split panels, the signature pad. Each keeps
// every property it is given, so a designed form loads and saves back unchanged.
#include "screens/forms/component_registry.h"
#include "screens/forms/widget_component.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace qv::ui {

using core::StreamValue;

namespace {

QColor keptColor(const FormComponent& c, const char* name, QColor fallback) {
    auto it = c.kept.find(name);
    if (it == c.kept.end()) return fallback;
    const QColor col = colorOf(it->second);
    return col.isValid() ? col : fallback;
}

// Paints a two-colour gradient, and for the gradient label its caption over it.
class GradientWidget final : public QFrame {
public:
    QString caption;
    QColor begin = QColor(0, 0, 128), end = Qt::black, text = Qt::white;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, begin);
        g.setColorAt(1, end);
        p.fillRect(rect(), g);
        if (!caption.isEmpty()) {
            p.setPen(text);
            p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, caption);
        }
    }
};

const ComponentTable& keepingTable() {
    static const ComponentTable t = [] {
        ComponentTable t(&WidgetComponent::table());
        return t;
    }();
    return t;
}

// A visual class of the palette: a widget the caption shows on, every property kept.
class PaletteControl final : public WidgetComponent {
public:
    enum class Look { Label, Gradient, Frame };
    PaletteControl(const char* cls, Look look)
        : WidgetComponent(cls, keepingTable(), makeWidget(look)) {
        keepsAll = true;
    }
    void showCaption(const std::string& text) override {
        const QString s = QString::fromStdString(toUtf8(text));
        if (auto* l = qobject_cast<QLabel*>(widget())) l->setText(s);
        if (auto* g = dynamic_cast<GradientWidget*>(widget())) {
            g->caption = s;
            g->update();
        }
    }
    void loaded() override {
        WidgetComponent::loaded();
        if (auto it = kept.find("Caption"); it != kept.end()) showCaption(it->second.bytes());
        if (auto* g = dynamic_cast<GradientWidget*>(widget())) {
            g->begin = keptColor(*this, "BeginColor", g->begin);
            g->end = keptColor(*this, "EndColor", g->end);
            g->text = keptColor(*this, "Font.Color", g->text);
        }
        if (widget()) widget()->update();
    }

private:
    static QWidget* makeWidget(Look look) {
        switch (look) {
            case Look::Label: return new QLabel;
            case Look::Gradient: return new GradientWidget;
            case Look::Frame: {
                auto* f = new QFrame;
                f->setFrameShape(QFrame::StyledPanel);
                return f;
            }
        }
        return new QFrame;
    }
};

class PaletteComponent final : public NonVisualComponent {
public:
    explicit PaletteComponent(const char* cls) : NonVisualComponent(cls, NonVisualComponent::table()) { keepsAll = true; }
};

}  // namespace

void registerPaletteControls(ComponentRegistry& r) {
    using Look = PaletteControl::Look;
    const std::pair<const char*, Look> visual[] = {
        {"TRxLabel", Look::Label},       {"TGradientLabel", Look::Gradient}, {"TGradient", Look::Gradient},
        {"TAnimate", Look::Frame},       {"TDCSplitPanel", Look::Frame},     {"TDCFormFill", Look::Frame},
        {"TControlBar", Look::Frame},    {"TSigPad", Look::Frame},
    };
    for (const auto& [cls, look] : visual) {
        const char* name = cls;
        const Look l = look;
        r.add(name, [name, l] { return std::make_unique<PaletteControl>(name, l); });
    }
    r.add("TShellExe", [] { return std::make_unique<PaletteComponent>("TShellExe"); });
}

}  // namespace qv::ui
