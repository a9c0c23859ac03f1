#pragma once

#include <QString>

struct chmFile;

namespace marovelion {

// Whether a compiled help file may be handed to chmlib. chmlib trusts the file's directory as it stands:
// a listing chain or an index that leads back to a chunk it passed is walked for ever, and chm_open divides
// by a window size it never read when the compressed section's control data cannot be read. The file is
// read here the way chmlib will read it, and refused when chmlib would hang or end the process on it.
// A file chmlib reads without harm may still be refused where its directory runs past its own chunks,
// which no help compiler writes.
bool chmlibMayOpen(const QString& path);

// Whether chmlib may read the compressed section of a file it opened: it divides by the section's block
// length (its reset table) and by the blocks between two resets (its control data), both as the file
// declares them, and a zero in either ends the process; it allocates blocks of the declared length; and it
// uses its decoder even where the declared window is one LZX does not have.
// Where it may not, only the plain section is read.
bool chmlibMayDecompress(chmFile* file);

}  // namespace marovelion
