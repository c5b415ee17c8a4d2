/*
 * Keeps one process-wide hook object in use; installing null goes back to the do-nothing one.
 */
#include "core/program/program_seams.h"

namespace qv::core {

namespace {
ProgramSeams defaultSeams;
ProgramSeams* currentSeams = &defaultSeams;
}  // namespace

ProgramSeams& programSeams() { return *currentSeams; }
void setProgramSeams(ProgramSeams* seams) { currentSeams = seams ? seams : &defaultSeams; }

}  // namespace qv::core
