// Placing dictionary fields and grids on the current screen.
#include "developer/painter/screen_painter.h"

#include "developer/painter/component_palette.h"
#include "developer/painter/design_surface.h"
#include "developer/painter/object_inspector.h"
#include "developer/painter/painter_tables.h"
#include "developer/painter/screen_page.h"
#include "developer/painter/source_stubs.h"
#include "screens/forms/qel_form.h"

#include <QFontMetrics>

#include <cmath>

namespace qv::ui::dev {

using core::StreamValue;
namespace text = painter_text;

namespace {

// Compares without regard to case. The pointer leads into rows and is good only while that vector
// is unchanged.
const DictFieldRow* findField(const std::vector<DictFieldRow>& rows, const std::string& name) {
    for (const auto& r : rows)
        if (upperText(r.name) == upperText(name)) return &r;
    return nullptr;
}

// Leading blanks stay; only those at the end go.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Text without a leading number and values out of range give 0; std::stoi stops at the first
// non-digit, so "12,2" gives 12.
int toInt(const std::string& s) {
    try {
        return std::stoi(s);
    } catch (...) {
        return 0;
    }
}

// For a type without a control the result is nullptr, and DsgnrMouseDown() then places the label
// alone.
const char* controlClass(char type) {
    switch (type) {
        case 'A': return "TQELENTER";
        case 'B':
        case 'I':
        case 'N':
        case 'R': return "TQELNumEnter";
        case 'D': return "TQELDateEdit";
        case 'L': return "TQELCheckBox";
        case 'M': return "TQELMemo";
        case 'T': return "TQELTimeEnter";
        default: return nullptr;
    }
}

// An empty type becomes a blank, which matches no case. The cast is needed because toupper is
// undefined for negative char values.
char typeOf(const DictFieldRow& f) { return f.type.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(f.type[0]))); }

int propInt(const FormComponent& c, const char* name) {
    const auto v = c.getProperty(name);
    return v && v->isInteger() ? static_cast<int>(v->integer) : 0;
}

}  // namespace

// Enters the placing mode, in which each click on the form uses up names from the list. A
// non-empty AutoAddFieldList_ is what marks the mode, and the rows are copied because the clicks
// come after this call has returned. The palette stays disabled until finishAutoAdd().
void TSPFrm::StartAutoAddFields(const std::vector<std::string>& names, const std::vector<DictFieldRow>& fields) {
    TQELForm* f = CurrentForm();
    if (!f || names.empty()) return;
    palette_->setEnabled(false);
    AutoAddFieldList_ = names;
    autoAddFields_ = fields;
    SavedFormCaption_ = f->textValue("Caption");
    f->setProperty("Caption", StreamValue::ofString(text::kAutoAdd + std::to_string(AutoAddFieldList_.size())));
}

// A left click places one field, a right click all that remain. False means no placing is under
// way and the press is free for its normal use.
bool TSPFrm::DsgnrMouseDown(Qt::MouseButton button, QPoint at) {
    if (AutoAddFieldList_.empty()) return false;
    TQELForm& f = *CurrentForm();
    QPoint where = at;
    while (!AutoAddFieldList_.empty()) {
        // A copy, because the front entry is erased further down.
        const std::string name = AutoAddFieldList_.front();
        const DictFieldRow* field = findField(autoAddFields_, name);
        FormComponent* last = nullptr;
        if (field && typeOf(*field) == 'V') {
            AutoAddFieldList_.erase(AutoAddFieldList_.begin());
            continue;   // the same click goes to the next field
        }
        // A name without a matching row places nothing but still leaves the list, and with a left
        // click it uses up that click.
        if (field) {
            const char type = typeOf(*field);
            int offset = 0;
            // Logical fields get no label, as their check box shows the field name itself.
            if (type != 'L') {
                FormComponent* label = insertComponent("TLabel", nullptr, where);
                if (label) {
                    label->setName(MakeComponentName("lbl" + rtrim(field->name), [this](const std::string& n) { return ComponentNameExists(n); }));
                    label->setProperty("Caption", StreamValue::ofString(rtrim(field->name) + ":"));
                    // A label sizes itself to its caption.
                    if (QWidget* w = label->widget()) {
                        const int width = QFontMetrics(w->font()).horizontalAdvance(painterQt(rtrim(field->name) + ":"));
                        label->setProperty("Width", StreamValue::ofInteger(width));
                    }
                    // The control starts 5 pixels right of the label: a label 40 wide gives an
                    // offset of 45.
                    offset = propInt(*label, "Width") + 5;
                    last = label;
                }
            }
            if (const char* cls = controlClass(type)) {
                if (FormComponent* c = insertComponent(cls, nullptr, where)) {
                    PlaceFieldControl(*c, *field, where, offset);
                    last = c;
                }
            }
        }
        AutoAddFieldList_.erase(AutoAddFieldList_.begin());
        f.setProperty("Caption", StreamValue::ofString(text::kAutoAdd + std::to_string(AutoAddFieldList_.size())));
        if (AutoAddFieldList_.empty() || button != Qt::RightButton) break;
        // A right click places every remaining field, one under the other.
        where.setY(where.y() + (last ? propInt(*last, "Height") : 0) + 10);
    }
    // Must wait until the loop is over, since field points into autoAddFields_, which this call
    // clears.
    if (AutoAddFieldList_.empty()) finishAutoAdd();
    if (DesignSurface* s = surface()) s->update();
    return true;
}

// Leaves the placing mode: the form gets back the caption that the counter replaced, and the
// inspector is refreshed to show it.
void TSPFrm::finishAutoAdd() {
    AutoAddFieldList_.clear();
    autoAddFields_.clear();
    if (TQELForm* f = CurrentForm()) f->setProperty("Caption", StreamValue::ofString(SavedFormCaption_));
    palette_->setEnabled(true);
    inspector_->refresh();
}

// Sets up a control just inserted for the field, shifted right by offset to clear its label.
// Height has to be set before Width, which is computed from it.
void TSPFrm::PlaceFieldControl(FormComponent& c, const DictFieldRow& field, QPoint at, int offset) {
    const char type = typeOf(field);
    c.setProperty("Top", StreamValue::ofInteger(at.y()));
    c.setProperty("Left", StreamValue::ofInteger(at.x() + offset));
    c.setName(MakeComponentName("ent" + rtrim(field.name), [this](const std::string& n) { return ComponentNameExists(n); }));
    const int h = env_.settings.screenEditor.dfltQELObjHeight;
    // A setting of 0 keeps the height the control came with, and memos keep theirs in any case.
    if (h != 0 && type != 'M') c.setProperty("Height", StreamValue::ofInteger(h));
    const int size = toInt(field.size);
    if (type != 'L') {
        const double k = type == 'A' ? 0.7 : 0.6;
        // Estimates the width from the character count and height: size 10 at height 20 gives 140
        // for type A and 120 for the others. A size that is no number gives a width of 0.
        c.setProperty("Width", StreamValue::ofInteger(std::lround(size * std::abs(propInt(c, "Height")) * k)));
    }
    const std::string fieldName = rtrim(field.name);
    c.setProperty("FieldName", StreamValue::ofString(fieldName));
    switch (type) {
        case 'A':
            if (upperText(field.upcase) == "Y") c.setProperty("CharCase", StreamValue::ofIdent("ecUpperCase"));
            c.setProperty("Text", StreamValue::ofString(""));
            break;
        case 'B':
        case 'I':
        case 'N':
        case 'R': {
            const int dec = toInt(field.dec);
            // With two decimals the control keeps the display format it already has.
            if (dec != 2) c.setProperty("DisplayFormat", StreamValue::ofString("0"));
            c.setProperty("DecimalPlaces", StreamValue::ofInteger(dec));
            // Adds to the width set above, so 120 becomes 125.
            c.setProperty("Width", StreamValue::ofInteger(propInt(c, "Width") + 5));
            break;
        }
        case 'D':
            // Compared as text, so only a size of exactly 8 gives two-digit years; a blank size
            // gives four.
            if (rtrim(field.size) != "8") {
                c.setProperty("YearDigits", StreamValue::ofIdent("dyFour"));
            } else {
                c.setProperty("EditMask", StreamValue::ofString("!99/99/99;1;0"));
                c.setProperty("YearDigits", StreamValue::ofIdent("dyTwo"));
            }
            break;
        case 'L': c.setProperty("Caption", StreamValue::ofString(fieldName)); break;
        case 'M': c.setProperty("Lines.Strings", stringsValue({})); break;
        default: break;
    }
    if (DesignSurface* s = surface()) s->select({c.name()});
    markModified();
}

// Adds one grid with a column for each name that has a row and is not of type V. The columns are
// built up in a local value and written back after each one, so that the name check sees those
// before.
void TSPFrm::AddGridFromFields(const std::vector<std::string>& names, const std::vector<DictFieldRow>& fields,
                               const std::string& fileName) {
    TQELForm* f = CurrentForm();
    if (!f) return;
    // Below what the form holds already.
    int bottom = 0;
    // Only components directly on the form count, as Top is relative to the parent. A lowest edge
    // of 45 puts the grid at 53, which a grid step of 8 snaps to 56.
    for (const auto& c : f->components())
        if (c->parent == f && c->widget()) bottom = std::max(bottom, propInt(*c, "Top") + propInt(*c, "Height"));
    FormComponent* grid = insertComponent("TQELDataGrid", nullptr, QPoint(surface()->snapX(8), surface()->snapY(bottom + 8)));
    if (!grid) return;
    grid->setName(MakeComponentName("dg" + rtrim(fileName), [this](const std::string& n) { return ComponentNameExists(n); }));
    StreamValue columns = grid->getProperty("Columns").value_or(StreamValue{});
    columns.kind = core::StreamValueKind::Collection;
    // The first item serves as the pattern for the columns, so there must be at least one.
    if (columns.items.empty()) columns.items.emplace_back();
    const QFontMetrics metrics(f->window()->font());
    bool first = true;
    for (const std::string& name : names) {
        const DictFieldRow* field = findField(fields, name);
        if (!field || typeOf(*field) == 'V') continue;
        core::StreamCollectionItem item = first ? columns.items.front() : columns.items.front();
        // Overwrites a property of that name or appends it, so the type cases below can replace
        // the defaults without leaving a second entry.
        auto set = [&](const char* prop, StreamValue v) {
            for (auto& p : item.properties)
                if (core::sameStreamName(p.name, prop)) {
                    p.value = std::move(v);
                    return;
                }
            item.properties.push_back({prop, std::move(v)});
        };
        const std::string fieldName = rtrim(field->name);
        const int size = toInt(field->size);
        // The wider of the data and the heading wins: ten X at 8 pixels make 80, against a heading
        // of 60 + 5 = 65.
        const int width = std::max(metrics.horizontalAdvance(QString(size, 'X')), metrics.horizontalAdvance(painterQt(fieldName)) + 5);
        set("Name", StreamValue::ofString(MakeComponentName("col" + fieldName, [this](const std::string& n) { return ComponentNameExists(n); })));
        set("Header", StreamValue::ofString(fieldName));
        set("FieldName", StreamValue::ofString(fieldName));
        set("CharCase", StreamValue::ofIdent("ecNormal"));
        set("Editor", StreamValue::ofIdent("edDefault"));
        set("EditLength", StreamValue::ofInteger(size));
        set("Width", StreamValue::ofInteger(width));
        set("SpinMax", StreamValue::ofInteger(0));
        set("SpinStep", StreamValue::ofInteger(0));
        set("Alignment", StreamValue::ofIdent("taLeftJustify"));
        set("ReadOnly", StreamValue::ofBool(false));
        set("EditMask", StreamValue::ofString(""));
        set("KeyTraps", StreamValue::ofString(""));
        set("KeyTrapHint", StreamValue::ofString(""));
        const int dec = toInt(field->dec);
        // Has to follow the defaults above, since its cases override some of them.
        switch (typeOf(*field)) {
            case 'A':
                if (upperText(field->upcase) == "Y") set("CharCase", StreamValue::ofIdent("ecUpperCase"));
                break;
            case 'B':
            case 'I':
            case 'R':
                set("Editor", StreamValue::ofIdent("edNumeric"));
                set("Alignment", StreamValue::ofIdent("taRightJustify"));
                set("DecimalChrs", StreamValue::ofInteger(0));
                set("EditMask", StreamValue::ofString("0"));
                break;
            case 'D':
                set("Editor", StreamValue::ofIdent("edDateEdit"));
                set("Width", StreamValue::ofInteger(width + 10));
                break;
            case 'L':
                set("Editor", StreamValue::ofIdent("edCheckBox"));
                set("Alignment", StreamValue::ofIdent("taCenter"));
                break;
            case 'N': {
                set("Editor", StreamValue::ofIdent("edNumeric"));
                set("Alignment", StreamValue::ofIdent("taRightJustify"));
                set("DecimalChrs", StreamValue::ofInteger(dec));
                // Two decimals give the mask 0.00;-0.00 and none gives 0;-0. The string is built
                // before that choice, so the limit at 0 keeps a negative dec from turning into a
                // huge length.
                const std::string zeros(static_cast<std::size_t>(std::max(dec, 0)), '0');
                set("EditMask", StreamValue::ofString(dec < 1 ? "0;-0" : "0." + zeros + ";-0." + zeros));
                break;
            }
            case 'T':
                set("Editor", StreamValue::ofIdent("edTimeEdit"));
                set("Width", StreamValue::ofInteger(width + 10));
                break;
            default: break;
        }
        if (first)
            columns.items.front() = std::move(item);
        else
            columns.items.push_back(std::move(item));
        // Cleared only after a column is stored, so skipped names do not use up the first item.
        first = false;
        grid->setProperty("Columns", columns);   // column names count as taken from here on
    }
    // Matters when no name gave a column: the grid then still receives the value with its single
    // item.
    grid->setProperty("Columns", columns);
    if (DesignSurface* s = surface()) s->select({grid->name()});
    markModified();
    inspector_->inspect(grid);
}

}  // namespace qv::ui::dev
