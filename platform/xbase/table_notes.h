// What table opens did on their own that the program must tell its user: counts lowered to
// what a file cut short still holds (a dated copy of the file as it was is kept beside it
// first), and tables opened read-only because this user may not write them.
//
// A count above what the file holds is lowered on open and on append only after the copy has
// been made; without a copy the open fails and the file stays as it is. A count raised to
// records a killed writer left (a file longer than its header says) is no such repair and is
// not noted. The notes are process-wide; each take answers what came since the last one.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace platform::xbase {

struct CountRepair {
    QString path;                     // the DBF's real path
    std::uint32_t headerCount = 0;    // what its header counted
    std::uint32_t recordsInFile = 0;  // the whole records the file held, its count now
    QString copy;                     // the file as it was, beside it
};
std::vector<CountRepair> takeCountRepairs();

// With this set, a shared read-write open of a file this user may not write (its rights, a
// read-only share) opens it read-only instead of failing, and notes its path. Off by default;
// the program sets it at start.
void setReadOnlyWhenDenied(bool fallBack);
QStringList takeReadOnlyFallbacks();

}  // namespace platform::xbase
