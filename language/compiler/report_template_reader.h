#pragma once
// #WINREPORT checks the data fields a report template names. Templates belong to the report
// model above this layer; the program's wiring installs the reader (library/reports).

#include "platform/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::lang {

// The data field names of a template file (enciphered under `phrase` when it is not empty),
// as the designer stores them ("NAME{size}").
using ReportTemplateReader = platform::Result<std::vector<std::string>> (*)(const std::filesystem::path& file,
                                                                            std::string_view phrase);

void setReportTemplateReader(ReportTemplateReader reader);
// nullptr until installed.
ReportTemplateReader reportTemplateReader();

}  // namespace qv::lang
