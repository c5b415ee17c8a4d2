#pragma once
// The report classes by name, as templates name them (case-insensitive).

#include "reports/model/report_object.h"

#include <memory>
#include <optional>
#include <string_view>

namespace qv::reports {

std::optional<ClassId> classIdOf(std::string_view className);
std::string_view classNameOf(ClassId id);  // empty for Unknown

// A fresh object of the class with its defaults; an UnknownObject for a name not known.
std::unique_ptr<ReportObject> createReportObject(std::string_view className);

// A fresh object of a known class, made once: what "default" means to the writer.
const ReportObject& classDefaults(ClassId id);

}  // namespace qv::reports
