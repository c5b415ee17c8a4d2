/*
 * Answers structural questions about report objects by class id: which child is a group's band or
 * a sub-report's report, and which family a class belongs to. It also derives plain text from memo
 * lines and data field strings.
 */
#include "reports/model/report_classes.h"

namespace qv::reports {

const Band* Group::headerBand() const {
    // The static_cast relies on the class id alone, so an object with a band id must have been
    // built as a Band.
    for (const auto& c : children)
        if (c->classId() == ClassId::GroupHeaderBand) return static_cast<const Band*>(c.get());
    return nullptr;
}

const Band* Group::footerBand() const {
    for (const auto& c : children)
        if (c->classId() == ClassId::GroupFooterBand) return static_cast<const Band*>(c.get());
    return nullptr;
}

const Report* Component::childReport() const {
    if (classId() != ClassId::SubReport) return nullptr;
    for (const auto& c : children)
        if (c->classId() == ClassId::ChildReport) return static_cast<const Report*>(c.get());
    return nullptr;
}

std::string Component::memoText() const {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

std::string dataFieldName(std::string_view dataField) {
    // Without a brace, find gives npos and the whole string is kept; "NAME {20}" becomes "NAME".
    std::string name(dataField.substr(0, dataField.find('{')));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// These range tests depend on the order of ClassId, so a new enumerator must go inside the right
// run.
bool isBand(ClassId id) { return id >= ClassId::TitleBand && id <= ClassId::GroupFooterBand; }

bool isComponent(ClassId id) { return id >= ClassId::Label && id <= ClassId::Variable; }

bool isStretchable(ClassId id) {
    switch (id) {
        case ClassId::Memo:
        case ClassId::DBMemo:
        case ClassId::RichText:
        case ClassId::DBRichText:
        case ClassId::Region:
        case ClassId::SubReport: return true;
        default: return false;
    }
}

bool isDataAware(ClassId id) { return id >= ClassId::DBText && id <= ClassId::DBCheckBox; }

}  // namespace qv::reports
