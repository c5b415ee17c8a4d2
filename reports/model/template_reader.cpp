/*
 * Takes a template from bytes to a report model in stages: deciphering where a phrase is given,
 * parsing to a stream tree, a check of the root's class, then a recursive build that makes one
 * object for each stream object. A failing stage ends the load with an error text, so the caller
 * gets a whole report or a reason, not a partly built one.
 */
#include "core/cipher/decrypt_routines.h"
#include "core/streams/text_stream.h"
#include "platform/files/whole_file.h"
#include "reports/model/class_registry.h"
#include "reports/model/template_io.h"

namespace qv::reports {
namespace {

using platform::fail;

// A value the object takes leaves only its name in streamOrder, while a refused or unknown one is
// stored there with its value. That list is what the writer replays to restore the order.
void applyProperties(ReportObject& o, const core::StreamObject& s) {
    for (const auto& p : s.properties) {
        const PropertyDef* row = o.properties().find(p.name);
        const bool taken = row && o.setProperty(p.name, p.value) == SetOutcome::Ok;
        if (!taken) {
            o.streamOrder.push_back({p.name, p.value});
            continue;
        }
        // A property streamed twice gets one slot, under the table's spelling of its name.
        bool seen = false;
        for (const auto& slot : o.streamOrder)
            seen = seen || (!slot.kept && core::sameStreamName(slot.name, row->name));
        if (!seen) o.streamOrder.push_back({row->name, std::nullopt});
    }
}

// `reports`: child reports above, the report itself included.
platform::Result<std::unique_ptr<ReportObject>> build(const core::StreamObject& s, int reports) {
    auto o = createReportObject(s.className);
    // The count is passed by value, so siblings do not add up. The root counts as 1, the eighth
    // nested sub-report makes 9 and passes, and the ninth makes 10 and fails.
    if (o->classId() == ClassId::ChildReport && ++reports > kMaxReportNesting + 1)
        return fail("sub-reports are nested deeper than " + std::to_string(kMaxReportNesting) + " levels");
    o->name = s.name;
    o->filerFlags = s.flags;
    o->childPos = s.childPos;
    applyProperties(*o, s);
    for (const auto& c : s.children) {
        auto child = build(c, reports);
        if (!child) return fail(child.error());
        o->add(std::move(*child));
    }
    return o;
}

}  // namespace

platform::Result<std::unique_ptr<Report>> reportFromTree(const core::StreamTree& tree) {
    const auto id = classIdOf(tree.root.className);
    if (id != ClassId::Report)
        return fail("the template holds a " + (tree.root.className.empty() ? std::string("nameless object") : tree.root.className) +
                    ", not a report");
    auto built = build(tree.root, 1);
    if (!built) return fail(built.error());
    // The cast relies on the root check above.
    return std::unique_ptr<Report>(static_cast<Report*>(built->release()));
}

platform::Result<std::unique_ptr<Report>> loadTemplate(std::string_view bytes) {
    auto tree = core::readComponentStream(bytes);
    if (!tree) return fail(tree.error());
    return reportFromTree(*tree);
}

platform::Result<std::unique_ptr<Report>> loadEncipheredTemplate(std::string_view bytes, std::string_view formPhrase) {
    std::string plain;
    if (!core::DecryptForm(bytes, plain, formPhrase)) return fail("the pass phrase does not fit the template");
    return loadTemplate(plain);
}

platform::Result<std::unique_ptr<Report>> loadTemplateFile(const std::filesystem::path& file, std::string_view formPhrase) {
    const auto bytes = platform::readWholeFile(file);
    if (!bytes) return fail("the file cannot be read");
    return formPhrase.empty() ? loadTemplate(*bytes) : loadEncipheredTemplate(*bytes, formPhrase);
}

}  // namespace qv::reports
