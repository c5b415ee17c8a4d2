#pragma once
// SETUP_REPORT_BUFF's template: from the file-manager store when it is in use, else from
// the disk (the data directory, the program's directory, the settings directory), plain
// (.RTM) or enciphered under the program's form phrase (.RCY). A failure has been shown
// when nullptr comes back.

#include "core/program/prg_data.h"
#include "reports/model/report_classes.h"

#include <memory>
#include <string>

namespace qv::reports {

struct LoadedTemplate {
    std::unique_ptr<Report> report;
    std::string name;  // as the messages name it
};

LoadedTemplate loadProgramTemplate(core::TPrgData& prg, const std::string& name);

}  // namespace qv::reports
