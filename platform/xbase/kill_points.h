// Kill points of the process tests (internal to the test binary): the system calls with which
// the engine writes and syncs its files, counted, and the process killed just before the n-th.
//
// The test binary defines pwrite, pwritev, fdatasync and sync_file_range itself; the engine's
// library calls them through the dynamic linker, which finds the program's definitions first,
// so the engine runs unchanged and is cut off exactly where a SIGKILL from outside could have
// cut it off. Until armed, each call goes straight to the C library's. Once armed, a pwritev is
// written page by page (each element a point of its own), so that a kill can also fall between
// the pages of one write. Armed with `namesToo`, rename and unlink count as well, so that a
// step that replaces files by name can be cut off between any two of its renames.
#pragma once

#include <QByteArray>

#include <optional>

namespace kill_points {

// Counts from now on; the process dies by SIGKILL at the n-th call (n >= 1). `pagesOnly`:
// only the pages of pwritev count (the index files' pages; every other write goes through).
void arm(long n, bool pagesOnly = false, bool namesToo = false);
// The calls counted since arm() (for a child that reports how far it got).
long counted();

// A child's report of its armed run: disarms, then prints on its standard output how many calls
// it passed and whether its step succeeded, as "Punkte <n> Ergebnis <0|1>".
void report(bool succeeded);

struct Report {
    long points = 0;
    bool succeeded = false;
};
// The report in a child's output; none when the child printed none (it was killed, say).
std::optional<Report> readReport(const QByteArray& output);

}  // namespace kill_points
