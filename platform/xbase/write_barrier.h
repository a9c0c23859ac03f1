// A meeting point of the process tests (internal to the test binary, like kill_points.h): two
// workstations doing one step at the same moment, made to overlap at the point where it counts.
//
// Armed, a process marks the folder `dir` with a file of its name (`self`) at its first write of
// a table file (pwrite, pwritev) and then waits there until `parties` processes have marked it.
// A process that pauses first (nanosleep, clock_nanosleep: what a wait for another's lock does)
// marks the folder at that pause and goes on without waiting. So a step that looks at the
// tables and then writes reaches its first write only once every other process has looked too,
// or is waiting for a lock another holds. The test binary defines these calls itself, as
// kill_points.cpp does; a binary links one of the two.
#pragma once

#include <QString>

namespace write_barrier {

// Arms the process once every party has come to arm too (marked in `dir` + "-bereit"): a
// process still opening its tables would otherwise wait for the locks of one that stands at
// the meeting point. False when the others did not come within `boundMs`; not armed then.
// The wait at the first write ends at the latest after `boundMs` as well (the process then goes
// on and says so on its standard error): a process of the test that never comes cannot hang
// the others.
bool arm(const QString& dir, const QString& self, int parties, int boundMs = 120000);
void disarm();
// Whether the wait at the first write ended because every party had come (false: the bound).
bool met();

}  // namespace write_barrier
