/*
 * Wraps live controls and charts as form components whose published properties can be set and read
 * as stream values. Registration stores a creator per class; when it runs, it makes the control,
 * finds or builds the class's shared ComponentTable, and hands both to a component. Table rows
 * hold only a property's name, so each access goes from the component to its live control, looks
 * the property up there, and converts through the toHolderValue or toChartValue pair. A holder
 * component starts in loading state, takes its stored values, and leaves that state in loaded().
 * Destruction silences the control first and deletes widgets later.
 */
#include "screens/forms/holder_component.h"

#include "charts/model/chart_factory.h"
#include "charts/qt/chart_view.h"
#include "controls/classes/control_classes.h"
#include "controls/widgets/choice_controls.h"
#include "controls/widgets/field_control.h"
#include "controls/widgets/navigator.h"
#include "screens/forms/kept_properties.h"

#include <QWidget>

#include <map>
#include <memory>

namespace qv::ui {

using core::StreamValue;
using core::StreamValueKind;

// --- values ------------------------------------------------------------------------------------

std::optional<PropValue> toHolderValue(const PropInfo& info, const StreamValue& v) {
    // Each kind tries the stored forms in order and the first that fits wins; nullopt tells the
    // caller to leave the property as it is.
    const bool isBool = v.kind == StreamValueKind::True || v.kind == StreamValueKind::False;
    switch (info.kind) {
        case PropKind::Integer:
            if (v.isInteger()) return PropValue::ofInt(v.integer);
            if (isBool) return PropValue::ofInt(v.kind == StreamValueKind::True ? 1 : 0);
            // A colour's name is accepted for a plain integer too. The cast keeps the 32-bit
            // pattern, so 0xFF000005 becomes -16777211.
            if (auto c = colorNumberOf(v)) return PropValue::ofInt(static_cast<std::int32_t>(*c));
            return std::nullopt;
        case PropKind::Color:
            if (auto c = colorNumberOf(v)) return PropValue::ofInt(static_cast<std::int32_t>(*c), PropKind::Color);
            return std::nullopt;
        case PropKind::Boolean:
            if (isBool) return PropValue::ofBool(v.kind == StreamValueKind::True);
            if (v.isInteger()) return PropValue::ofBool(v.integer != 0);
            return std::nullopt;
        case PropKind::Char:
            if (v.isInteger()) return PropValue::ofInt(v.integer, PropKind::Char);
            // Only the first byte of a text counts, and an empty text gives the zero character.
            if (v.isString()) {
                const std::string b = v.bytes();
                return PropValue::ofChar(b.empty() ? '\0' : b[0]);
            }
            return std::nullopt;
        case PropKind::Float:
            if (v.isReal() || v.isInteger()) return PropValue::ofFloat(v.number());
            return std::nullopt;
        case PropKind::String:
            if (v.isString() || v.kind == StreamValueKind::Ident) return PropValue::ofString(v.bytes());
            // A number stored for a text property becomes its decimal digits, so 42 is taken as
            // "42".
            if (v.isInteger()) return PropValue::ofString(std::to_string(v.integer));
            return std::nullopt;
        case PropKind::Enum:
            // A number is taken without checking it against the identifiers; fromHolderValue copes
            // with one outside them.
            if (v.isInteger()) return PropValue::ofInt(v.integer, PropKind::Enum);
            if (v.kind == StreamValueKind::Ident || v.isString()) {
                if (auto n = PropertyTable::identifierValue(info, v.bytes())) return PropValue::ofInt(*n, PropKind::Enum);
            }
            return std::nullopt;
        // Each name sets the bit of its identifier value: names with values 0 and 2 give 1 | 4 =
        // 5. One unknown name rejects the whole set rather than dropping that member, and an empty
        // set gives 0. An integer is taken as the finished bit pattern.
        case PropKind::Set: {
            if (v.isInteger()) return PropValue::ofInt(v.integer, PropKind::Set);
            if (v.kind != StreamValueKind::Set) return std::nullopt;
            std::int64_t bits = 0;
            for (const auto& name : v.set) {
                const auto n = PropertyTable::identifierValue(info, name);
                if (!n) return std::nullopt;
                bits |= std::int64_t{1} << *n;
            }
            return PropValue::ofInt(bits, PropKind::Set);
        }
        case PropKind::StringList:
            if (auto lines = streamStrings(v)) return PropValue::ofLines(std::move(*lines));
            return std::nullopt;
    }
    return std::nullopt;
}

StreamValue fromHolderValue(const PropInfo& info, const PropValue& v) {
    switch (info.kind) {
        case PropKind::Integer:
        case PropKind::Color: return StreamValue::ofInteger(v.asInt());
        case PropKind::Boolean: return StreamValue::ofBool(v.asBool());
        case PropKind::Char: return StreamValue::ofString(std::string(1, static_cast<char>(v.asInt())));
        case PropKind::Float: return StreamValue::ofExtended(v.asFloat());
        case PropKind::String: return StreamValue::ofString(v.asText());
        case PropKind::Enum: {
            const auto n = v.asInt();
            // A value without an identifier is written as a plain integer, which toHolderValue
            // accepts for an enum, so it survives the round trip.
            if (n >= 0 && n < static_cast<std::int64_t>(info.identifiers.size()))
                return StreamValue::ofIdent(info.identifiers[static_cast<std::size_t>(n)]);
            return StreamValue::ofInteger(n);
        }
        case PropKind::Set: {
            std::vector<std::string> names;
            const auto bits = v.asInt();
            // Bit i stands for identifier i, so 5 gives the first and third names. Bits beyond the
            // identifiers are left out, and stopping at 63 keeps the shift clear of the sign bit.
            for (std::size_t i = 0; i < info.identifiers.size() && i < 63; ++i)
                if (bits & (std::int64_t{1} << i)) names.push_back(info.identifiers[i]);
            return StreamValue::ofSet(std::move(names));
        }
        case PropKind::StringList: return stringsValue(v.asLines());
    }
    return {};
}

namespace {

// Settings of the platform's edit and button bases that stored forms carry and the control
// classes do not act on.
const ComponentTable& controlBaseTable() {
    // Built once and kept for the program's life, because tableFor gives its address to every
    // class table as the base. The inner t is the table being filled and is returned into the
    // static.
    static const ComponentTable t = [] {
        ComponentTable t(&WidgetComponent::table());
        auto keep = [&](const char* name, StoredKind kind, StreamValue dflt) { t.add(name, storedProperty(name, kind, std::move(dflt))); };
        keep("AutoSelect", StoredKind::Bool, StreamValue::ofBool(true));
        keep("AutoSize", StoredKind::Bool, StreamValue::ofBool(true));
        keep("BorderStyle", StoredKind::Ident, StreamValue::ofIdent("bsSingle"));
        keep("Ctl3D", StoredKind::Bool, StreamValue::ofBool(true));
        keep("ParentCtl3D", StoredKind::Bool, StreamValue::ofBool(true));
        keep("HideSelection", StoredKind::Bool, StreamValue::ofBool(true));
        keep("OEMConvert", StoredKind::Bool, StreamValue::ofBool(false));
        keep("ImeMode", StoredKind::Ident, StreamValue::ofIdent("imDontCare"));
        keep("ImeName", StoredKind::Text, StreamValue::ofString(""));
        keep("BiDiMode", StoredKind::Ident, StreamValue::ofIdent("bdLeftToRight"));
        keep("ParentBiDiMode", StoredKind::Bool, StreamValue::ofBool(true));
        keep("DragKind", StoredKind::Ident, StreamValue::ofIdent("dkDrag"));
        keep("Alignment", StoredKind::Ident, StreamValue::ofIdent("taLeftJustify"));
        keep("WordWrap", StoredKind::Bool, StreamValue::ofBool(false));
        keep("ScrollBars", StoredKind::Ident, StreamValue::ofIdent("ssNone"));
        keep("WantReturns", StoredKind::Bool, StreamValue::ofBool(true));
        keep("WantTabs", StoredKind::Bool, StreamValue::ofBool(false));
        keep("ItemHeight", StoredKind::Int, StreamValue::ofInteger(16));
        keep("DropDownCount", StoredKind::Int, StreamValue::ofInteger(8));
        keep("Glyph.Data", StoredKind::Binary, StreamValue::ofBinary(""));
        keep("NumGlyphs", StoredKind::Int, StreamValue::ofInteger(1));
        keep("Layout", StoredKind::Ident, StreamValue::ofIdent("blGlyphLeft"));
        keep("Spacing", StoredKind::Int, StreamValue::ofInteger(4));
        keep("Margin", StoredKind::Int, StreamValue::ofInteger(-1));
        keep("TabHeight", StoredKind::Int, StreamValue::ofInteger(0));
        keep("TabWidth", StoredKind::Int, StreamValue::ofInteger(0));
        keep("MultiLine", StoredKind::Bool, StreamValue::ofBool(false));
        return t;
    }();
    return t;
}

// The row looks its property up on every call instead of holding a PropInfo, as the row is shared
// by all components of the class while the property table is reached through each one's own
// holder. The casts to HolderComponent hold because tableFor's tables are given to no other
// component type.
ComponentProperty holderRow(const std::string& name) {
    ComponentProperty p;
    p.set = [name](FormComponent& c, const StreamValue& v) {
        PropertyHolder* h = static_cast<HolderComponent&>(c).holder();
        if (!h) return false;
        const PropInfo* info = h->propertyTable().find(name);
        if (!info) return false;
        // Read-only settings a form stores (FldModified) are taken and left alone.
        if (!info->set) return true;
        // Conversion comes before the setter, so a value that does not fit reports false and
        // leaves the control unchanged.
        const auto value = toHolderValue(*info, v);
        if (!value) return false;
        info->set(*h, *value);
        return true;
    };
    p.get = [name](const FormComponent& c) {
        PropertyHolder* h = static_cast<const HolderComponent&>(c).holder();
        // A control already gone, an unknown name or a property without a getter all read as a
        // default StreamValue.
        const PropInfo* info = h ? h->propertyTable().find(name) : nullptr;
        if (!info || !info->get) return StreamValue{};
        return fromHolderValue(*info, info->get(*h));
    };
    return p;
}

// One table per class, made the first time a component of the class is.
const ComponentTable& tableFor(std::string_view className, const PropertyTable& own) {
    // Entries are never removed, and the unique_ptr keeps each table at a fixed address, so
    // components can go on referring to it while other classes are added.
    static std::map<std::string, std::unique_ptr<ComponentTable>, core::NameLess> tables;
    auto it = tables.find(className);
    // On a hit, own is not looked at: the rows come from the first control made of the class. They
    // carry names and choices but no pointer to that control, so it may be destroyed freely.
    if (it != tables.end()) return *it->second;
    auto t = std::make_unique<ComponentTable>(&controlBaseTable());
    // The class's own rows come after, so a setting it acts on wins over a kept one.
    addKeptProperties(className, *t);
    for (const PropInfo& info : own.all()) {
        ComponentProperty row = holderRow(info.name);
        if (info.kind == PropKind::Enum) row.choices = info.identifiers;
        row.color = info.kind == PropKind::Color;
        t->add(info.name, std::move(row));
        // Streams store a string list as its Strings.
        if (info.kind == PropKind::StringList) t->add(info.name + ".Strings", holderRow(info.name));
    }
    return *tables.emplace(std::string(className), std::move(t)).first->second;
}

// Clears the event handlers so that a control outliving its component, while it waits for
// deleteLater, cannot call back into a form being torn down. The casts are independent tests; a
// control of another type passes through untouched.
void unhook(PropertyHolder* h) {
    if (auto* f = dynamic_cast<FieldControl*>(h)) f->OnEnter = f->OnExit = f->OnChange = f->OnClick = nullptr;
    if (auto* b = dynamic_cast<TQELCheckBox*>(h)) b->fOnChange = nullptr;
    if (auto* n = dynamic_cast<TQELNavigator*>(h)) n->OnClick = n->BeforeAction = nullptr;
    if (auto* p = dynamic_cast<TQELPageControl*>(h)) p->OnChange = nullptr;
}

}  // namespace

// object and holder are two views of one control. For a non-visual class the qobject_cast yields
// null, so the base gets no widget. Loading is switched on here, before any stored property is
// set, and stays on until loaded().
HolderComponent::HolderComponent(std::string className, const ComponentTable& table, PropertyHolder* holder, QObject* object)
    : WidgetComponent(std::move(className), table, qobject_cast<QWidget*>(object)), holder_(holder), object_(object) {
    holder_->setLoading(true);
}

// Owns the control unless Qt has destroyed it first, in which case object_ is already null and
// holder_ must not be touched. Handlers and signal connections go before the hide, so hiding
// raises no program event. A non-widget object is deleted at once.
HolderComponent::~HolderComponent() {
    if (!object_) return;
    unhook(holder_);
    QObject::disconnect(object_.data(), nullptr, nullptr, nullptr);
    if (auto* w = qobject_cast<QWidget*>(object_.data())) {
        // The control may be inside one of its own events (a click that ended the program).
        w->hide();
        w->deleteLater();
    } else {
        delete object_.data();
    }
}

void HolderComponent::loaded() {
    WidgetComponent::loaded();
    // The sheets of a page control become its pages, in stream order.
    if (auto* pages = dynamic_cast<TQELPageControl*>(holder())) {
        // Runs while the control is still loading, so the pages are in place before its own
        // loaded() is called. Children without a widget and those already added as pages are
        // skipped; a sheet without a Caption value shows its component name.
        for (FormComponent* child : children)
            if (QWidget* w = child->widget(); w && pages->indexOf(w) < 0) {
                const auto caption = child->getProperty("Caption");
                pages->addTab(w, QString::fromStdString(toUtf8(caption ? caption->bytes() : child->name())));
            }
    }
    if (PropertyHolder* h = holder()) {
        // Loading ends before the control's own loaded() runs, so that call already sees the
        // normal state.
        h->setLoading(false);
        h->loaded();
    }
}

void registerHolderClass(ComponentRegistry& registry, std::string_view className, bool visual, HolderFactory factory) {
    // The creator outlives this call, so it captures its own copy of the name instead of the
    // string_view.
    const std::string cls(className);
    registry.add(cls, [cls, visual, factory]() -> std::unique_ptr<FormComponent> {
        // Made without a parent. Until the HolderComponent exists nothing else owns the control,
        // which is why the branch without a QObject deletes it by hand.
        PropertyHolder* h = factory(nullptr);
        if (!h) return nullptr;
        QObject* object = visual ? static_cast<QObject*>(widgetOf(h)) : objectOf(h);
        if (!object) {
            delete h;
            return nullptr;
        }
        // The control's own property table is passed along because tableFor needs it when this is
        // the first component of the class.
        return std::make_unique<HolderComponent>(cls, tableFor(cls, h->propertyTable()), h, object);
    });
}

void registerFieldControls(ComponentRegistry& registry) {
    for (const ControlClass& c : controlClasses()) registerHolderClass(registry, c.name, c.visual, c.create);
}

// --- charts ------------------------------------------------------------------------------------

namespace {

using ChartValue = core::PropertyTable::Value;

// The chart counterpart of toHolderValue, with the result in a variant. isSet is tested before
// kind, so a set property never reaches the switch.
std::optional<ChartValue> toChartValue(const charts::ChartProperty& p, const StreamValue& v) {
    const bool isBool = v.kind == StreamValueKind::True || v.kind == StreamValueKind::False;
    if (p.isSet) {
        if (v.isInteger()) return ChartValue{v.integer};
        if (v.kind != StreamValueKind::Set) return std::nullopt;
        std::int64_t bits = 0;
        for (const auto& name : v.set) {
            // A member's position is its bit: the second and fourth members give 2 | 8 = 10. A
            // name not found rejects the whole set.
            std::size_t i = 0;
            while (i < p.members.size() && !core::sameName(p.members[i], name)) ++i;
            if (i == p.members.size()) return std::nullopt;
            bits |= std::int64_t{1} << i;
        }
        return ChartValue{bits};
    }
    switch (p.kind) {
        case core::PropKind::Enumeration:
            if (v.isInteger()) return ChartValue{v.integer};
            for (std::size_t i = 0; i < p.members.size(); ++i)
                if ((v.kind == StreamValueKind::Ident || v.isString()) && core::sameName(p.members[i], v.bytes()))
                    return ChartValue{static_cast<std::int64_t>(i)};
            return std::nullopt;
        case core::PropKind::Boolean:
            if (isBool) return ChartValue{std::int64_t{v.kind == StreamValueKind::True ? 1 : 0}};
            // Any non-zero integer is reduced to 1, so 5 and 1 store the same logical value.
            if (v.isInteger()) return ChartValue{std::int64_t{v.integer != 0}};
            return std::nullopt;
        case core::PropKind::Floating:
            if (v.isReal() || v.isInteger()) return ChartValue{v.number()};
            return std::nullopt;
        case core::PropKind::Text:
        case core::PropKind::Character:
            if (v.isString() || v.kind == StreamValueKind::Ident) return ChartValue{v.bytes()};
            return std::nullopt;
        // For the remaining kinds the stored value chooses the type. Colours are tried before text
        // so that a value colorNumberOf recognises becomes a number, cast to 32 bits as in
        // toHolderValue.
        default:
            if (v.isInteger()) return ChartValue{v.integer};
            if (isBool) return ChartValue{std::int64_t{v.kind == StreamValueKind::True ? 1 : 0}};
            if (auto c = colorNumberOf(v)) return ChartValue{static_cast<std::int64_t>(static_cast<std::int32_t>(*c))};
            if (v.isReal()) return ChartValue{v.number()};
            if (v.isString()) return ChartValue{v.bytes()};
            return std::nullopt;
    }
}

StreamValue fromChartValue(const charts::ChartProperty& p, const ChartValue& v) {
    if (p.isSet) {
        std::vector<std::string> names;
        // The reverse of the bit rule in toChartValue: 10 gives the second and fourth members, and
        // bits without a member are dropped.
        const std::int64_t bits = charts::propInt(v);
        for (std::size_t i = 0; i < p.members.size() && i < 63; ++i)
            if (bits & (std::int64_t{1} << i)) names.push_back(p.members[i]);
        return StreamValue::ofSet(std::move(names));
    }
    switch (p.kind) {
        case core::PropKind::Enumeration: {
            const auto n = charts::propInt(v);
            if (n >= 0 && n < static_cast<std::int64_t>(p.members.size())) return StreamValue::ofIdent(p.members[static_cast<std::size_t>(n)]);
            // A number outside the members is kept as an integer, which toChartValue reads back
            // unchanged.
            return StreamValue::ofInteger(n);
        }
        case core::PropKind::Boolean: return StreamValue::ofBool(charts::propInt(v) != 0);
        case core::PropKind::Floating: return StreamValue::ofExtended(charts::propFloat(v));
        case core::PropKind::Text:
        case core::PropKind::Character: return StreamValue::ofString(charts::propText(v));
        default:
            // Writes by the type the variant holds, matching the default branch of toChartValue,
            // where the stored value picked that type.
            if (std::holds_alternative<double>(v)) return StreamValue::ofExtended(std::get<double>(v));
            if (std::holds_alternative<std::string>(v)) return StreamValue::ofString(std::get<std::string>(v));
            return StreamValue::ofInteger(charts::propInt(v));
    }
}

// Works as holderRow does, with the chart's own property list: looked up by name per call, a
// property without a setter accepted and ignored, and a value that does not fit refused before the
// setter runs.
ComponentProperty chartRow(const std::string& name) {
    ComponentProperty row;
    row.set = [name](FormComponent& c, const StreamValue& v) {
        charts::TSCMain* chart = static_cast<ChartComponent&>(c).chart();
        const charts::ChartProperty* p = chart ? chart->properties().find(name) : nullptr;
        if (!p) return false;
        if (!p->set) return true;
        const auto value = toChartValue(*p, v);
        if (!value) return false;
        p->set(*chart, *value);
        return true;
    };
    row.get = [name](const FormComponent& c) {
        charts::TSCMain* chart = static_cast<const ChartComponent&>(c).chart();
        const charts::ChartProperty* p = chart ? chart->properties().find(name) : nullptr;
        if (!p || !p->get) return StreamValue{};
        return fromChartValue(*p, p->get(*chart));
    };
    return row;
}

// Like tableFor, one lasting table per class filled from the first chart made. It sits directly on
// the widget table, without the edit and button settings, so the geometry names skipped below
// resolve to the widget's own rows.
const ComponentTable& chartTableFor(std::string_view className, const charts::ChartPropertyList& list) {
    static std::map<std::string, std::unique_ptr<ComponentTable>, core::NameLess> tables;
    auto it = tables.find(className);
    if (it != tables.end()) return *it->second;
    auto t = std::make_unique<ComponentTable>(&WidgetComponent::table());
    for (const auto& p : list.ordered()) {
        // The window's geometry is the component's; the chart follows its widget's size.
        if (core::sameName(p.name, "Left") || core::sameName(p.name, "Top") || core::sameName(p.name, "Width") ||
            core::sameName(p.name, "Height"))
            continue;
        t->add(p.name, chartRow(p.name));
    }
    return *tables.emplace(std::string(className), std::move(t)).first->second;
}

}  // namespace

ChartComponent::ChartComponent(std::string className, const ComponentTable& table, charts::ChartView* view)
    : WidgetComponent(std::move(className), table, view) {}

// Disconnected and hidden at once but deleted later, as the chart view may still be handling an
// event. The null test covers a component whose widget is gone.
ChartComponent::~ChartComponent() {
    if (QWidget* w = widget()) {
        QObject::disconnect(w, nullptr, nullptr, nullptr);
        w->hide();
        w->deleteLater();
    }
}

// The cast is sound because the constructor accepts only a ChartView as the widget; with no widget
// the result is null.
charts::ChartView* ChartComponent::view() const { return static_cast<charts::ChartView*>(widget()); }
// The test must come first, since view() would be null and could not be dereferenced; chartRow
// relies on the null result.
charts::TSCMain* ChartComponent::chart() const { return widget() ? &view()->chart() : nullptr; }

void registerCharts(ComponentRegistry& registry) {
    for (const char* name : charts::chartClassNames()) {
        const std::string cls(name);
        // The view is created first because its property list is needed to build the class table;
        // when none can be made, the creator returns null and no component exists.
        registry.add(cls, [cls]() -> std::unique_ptr<FormComponent> {
            charts::ChartView* view = charts::ChartView::create(cls);
            if (!view) return nullptr;
            return std::make_unique<ChartComponent>(cls, chartTableFor(cls, view->chart().properties()), view);
        });
    }
}

}  // namespace qv::ui
