/*
 * Turns a report back into a stream tree and that into binary or text bytes, enciphered on
 * request. Objects are walked depth first; each one replays its streamOrder and then adds its
 * remaining published properties, so a template that was read and saved keeps its order.
 */
#include "core/cipher/cipher_phrases.h"
#include "core/cipher/enciphered_file.h"
#include "core/streams/binary_stream.h"
#include "core/streams/text_stream.h"
#include "reports/model/class_registry.h"
#include "reports/model/template_io.h"

#include <set>

namespace qv::reports {
namespace {

core::StreamObject write(const ReportObject& o) {
    core::StreamObject s;
    s.className = o.className();
    s.name = o.name;
    s.flags = o.filerFlags;
    s.childPos = o.childPos;
    const ReportObject& fresh = classDefaults(o.classId());
    std::set<std::string, std::less<>> written;
    auto emit = [&](const PropertyDef& row) {
        if (!row.stored || written.count(row.name)) return;
        // Marked before the comparison with the defaults, so a property is considered once even
        // when it has a slot and comes up again in the second pass.
        written.insert(row.name);
        core::StreamValue v = row.get(o);
        if (v == row.get(fresh)) return;
        s.properties.push_back({row.name, std::move(v)});
    };
    for (const auto& slot : o.streamOrder) {
        if (slot.kept) {
            // Kept values skip both the default comparison and the written set, so repeated ones
            // all go out again.
            s.properties.push_back({slot.name, *slot.kept});
            continue;
        }
        if (const PropertyDef* row = o.properties().find(slot.name)) emit(*row);
    }
    for (const auto& row : o.properties().all()) emit(row);
    for (const auto& c : o.children) s.children.push_back(write(*c));
    return s;
}

}  // namespace

core::StreamTree reportToTree(const Report& report) {
    core::StreamTree tree;
    tree.root = write(report);
    return tree;
}

std::string saveTemplate(const Report& report, TemplateForm form) {
    const auto tree = reportToTree(report);
    return form == TemplateForm::Binary ? core::writeBinaryStream(tree) : core::writeTextStream(tree);
}

std::string saveEncipheredTemplate(const Report& report, TemplateForm form, std::string_view formPhrase) {
    return core::encipherContent(saveTemplate(report, form), core::formKeyPhrase(formPhrase));
}

}  // namespace qv::reports
