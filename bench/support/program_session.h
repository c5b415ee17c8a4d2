#pragma once
// A run time for the file benchmarks: the control-flow, field, expression, file and function
// commands registered, the database-file object on a dictionary, and a program compiled from
// source by the run-time compiler.

#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "library/compiledict/dictionary_for_compiler.h"
#include "data/dbfile/btrv.h"
#include "library/fieldbridge/table_fields.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qv::bench {

class ProgramSession {
public:
    // The dictionary in root/dict, the data files in root/data.
    explicit ProgramSession(const std::filesystem::path& root);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    core::Dispatch& tables() { return core::dispatch(); }
    data::TBtrv& btrv() { return *btrv_; }

    // A fresh program with `source` compiled into it; throws with the compiler's messages.
    std::unique_ptr<core::TPrgData> compile(const std::vector<std::string>& source);
    // Runs the program from the label until it quits.
    static void runFrom(core::TPrgData& prg, const char* label);

private:
    core::ScopedDispatch scoped_;
    std::unique_ptr<data::TBtrv> btrv_;
    std::unique_ptr<data::DictionaryForCompiler> dict_;
    std::unique_ptr<data::TableFields> tableFields_;
};

}  // namespace qv::bench
