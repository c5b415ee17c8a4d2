#pragma once
// Report templates in and out: the binary (.RTM) and text forms of component streams, the
// enciphered form (.RCY, under the program's form phrase), and the bytes of a store memo,
// which the caller fetches. The root object is the report; everything below it becomes
// the report model, and what the model does not know is kept for the writer.
//
// A template that cannot be read fails with what was wrong: a damaged stream, a root that
// is not a report, sub-reports nested deeper than kMaxReportNesting, or a wrong phrase.

#include "core/streams/stream_tree.h"
#include "platform/result.h"
#include "reports/model/report_classes.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace qv::reports {

// Sub-reports inside sub-reports: deeper than this a template is refused, since every level
// multiplies the records the engine walks.
inline constexpr int kMaxReportNesting = 8;

enum class TemplateForm { Binary, Text };

platform::Result<std::unique_ptr<Report>> reportFromTree(const core::StreamTree& tree);
// Only values that differ from the class defaults, in the order the template was read,
// then the rest in publishing order; kept properties and objects as they were.
core::StreamTree reportToTree(const Report& report);

// Either form, told apart by the binary signature.
platform::Result<std::unique_ptr<Report>> loadTemplate(std::string_view bytes);
// `formPhrase`: the program's form pass phrase, as forms use it.
platform::Result<std::unique_ptr<Report>> loadEncipheredTemplate(std::string_view bytes, std::string_view formPhrase);
// A file on disk; with a phrase the file is enciphered.
platform::Result<std::unique_ptr<Report>> loadTemplateFile(const std::filesystem::path& file,
                                                           std::string_view formPhrase = {});

std::string saveTemplate(const Report& report, TemplateForm form);
std::string saveEncipheredTemplate(const Report& report, TemplateForm form, std::string_view formPhrase);

}  // namespace qv::reports
