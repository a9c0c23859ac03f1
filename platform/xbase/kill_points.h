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

namespace kill_points {

// Counts from now on; the process dies by SIGKILL at the n-th call (n >= 1). `pagesOnly`:
// only the pages of pwritev count (the index files' pages; every other write goes through).
void arm(long n, bool pagesOnly = false, bool namesToo = false);
// The calls counted since arm() (for a child that reports how far it got).
long counted();

}  // namespace kill_points
