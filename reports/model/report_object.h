#pragma once
// One object of a report template: its class, its name, its children, and what the stream
// held. A property the stream held is remembered by name in stream order, so the writer
// gives the template back in the order it came; a property no row takes (an unknown one,
// an event this system does not run, a value of the wrong kind) is kept as it stood and
// written back, but nothing lays it out.

#include "core/streams/stream_tree.h"
#include "reports/model/property_table.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::reports {

enum class ClassId : std::uint8_t {
    Report,
    ChildReport,
    TitleBand,
    HeaderBand,
    DetailBand,
    FooterBand,
    SummaryBand,
    PageStyle,
    GroupHeaderBand,
    GroupFooterBand,
    Group,
    Label,
    Memo,
    RichText,
    Image,
    Shape,
    Line,
    BarCode,
    DBText,
    DBMemo,
    DBRichText,
    DBCalc,
    DBImage,
    DBBarCode,
    DBCheckBox,
    Region,
    SubReport,
    SystemVariable,
    Variable,
    Unknown,
};

class Report;

enum class SetOutcome { Ok, NoSuchProperty, BadValue };

class ReportObject {
public:
    ReportObject(ClassId id, std::string className) : id_(id), className_(std::move(className)) {}
    virtual ~ReportObject();
    ReportObject(const ReportObject&) = delete;
    ReportObject& operator=(const ReportObject&) = delete;

    ClassId classId() const { return id_; }
    // As the stream spelt it (for a known class, the registry's spelling).
    const std::string& className() const { return className_; }
    virtual const PropertyTable& properties() const;

    // Through the class's table only; the stream's bookkeeping is the reader's business.
    SetOutcome setProperty(std::string_view name, const core::StreamValue& value);
    std::optional<core::StreamValue> property(std::string_view name) const;

    ReportObject& add(std::unique_ptr<ReportObject> child);
    // The report or child report this object belongs to (itself for a report).
    const Report* owningReport() const;
    // The first object of that name here or below (case-insensitive), or nullptr.
    const ReportObject* findByName(std::string_view objectName) const;

    std::string name;
    ReportObject* parent = nullptr;
    std::vector<std::unique_ptr<ReportObject>> children;

    struct StreamSlot {
        std::string name;
        std::optional<core::StreamValue> kept;  // set: not taken by a row, written back as read
    };
    std::vector<StreamSlot> streamOrder;
    std::uint8_t filerFlags = 0;
    std::int32_t childPos = 0;

private:
    ClassId id_;
    std::string className_;
};

// An object of a class the registry does not know: every property is kept.
class UnknownObject final : public ReportObject {
public:
    explicit UnknownObject(std::string className) : ReportObject(ClassId::Unknown, std::move(className)) {}
};

}  // namespace qv::reports
