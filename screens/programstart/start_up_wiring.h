#pragma once
// Connects the run time's start-up to the parts that carry it out when a program runs
// without windows: the dispatch tables, the database-file object, the dictionary and its
// messages, the run-time compiler, the process globals the programs read, and this folder's
// program runner (installed as the main form's runner and as the programs' seams).

#include "core/startup/run_time_settings.h"
#include "core/startup/startup_pieces.h"

namespace qv::data {
class TBtrv;
}

namespace qv::ui {

class ProgramStart;

// Fills the pieces with this run time's functions.
void fillStartUpPieces(core::StartUpPieces& pieces);

// Copies the settings start-up worked out into the globals the program instances read.
void copyRunTimeGlobals(const core::RunTimeSettings& settings);

// The database object's calls into the program stack and its own save.
void installDatabaseHooks(data::TBtrv& btrv);

// Registers every command and function family that exists.
void fillDispatchTables();

// The whole wiring for a run-time process: pieces, runner and seams. Call once, before
// start-up runs.
void installProgramStart();

// Ends what the wiring opened (programs, database object, dictionary); the process's end.
void closeProgramStart();

}  // namespace qv::ui
