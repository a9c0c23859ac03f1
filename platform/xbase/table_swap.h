// The replacement of a table's files (DBF, memo, index) by a new set, whole under a kill.
//
// Contract. replaceTableFiles() puts the table built under `newBase` (its DBF, its memo and its
// compound index where they are there; in the table's directory) in the place of the table
// `base`, while the caller holds `base` exclusively (a TableHold on its DBF, taken or handed on
// from an exclusive open). At every point a kill or a power cut can hit, the old set or the new
// set is there whole: never the old DBF beside the new memo or an index of the other records.
// A table whose files a swap left (a kill, a failure halfway) is settled by settleTableSwap():
// the swap is finished when its decision was written, and undone (the staged files dropped, the
// old set as it was) when not. Table::open() settles the table it opens before it reads, so no
// work area of any process reads a table halfway through its swap; a start or a check that
// walks a directory settles what it finds there with settleTableSwap().
//
// The files of a swap lie beside the table: <base>.SWM and <base>.SWX (the new memo and index,
// staged first), <base>.SWD (the new DBF, staged last), the journal <base>.SWP (written whole
// through <base>.SW~: from then on the swap is decided), and <base>.SWO (the old DBF, aside
// while the new files take their names; the new DBF takes its name last). The journal names
// the memo's and the index's extensions ("MEMO .FPT", "INDEX .CDX") and, in a line "NEWINDEX",
// that the new set brings its index. The old memo is kept when the new set has none; the old
// index goes with the old records.
#pragma once

#include "platform/base/result.h"

#include <QString>

namespace platform::xbase {

class TableHold;

// How the new set's files are staged: moved (after a success `newBase` is gone; after a failure
// before the decision its files are back under `newBase`), or copied (`newBase` stays).
enum class NewSet { Move, Copy };

// `base`: the table's path without extension (then its DBF is "<base>.DBF"), or its DBF's path,
// whose extension keeps its letter case (Windows or POSIX). `memoExtension`: ".FPT" or
// ".DBT" (whose index is ".NTX"). After a failure before the decision the table is as it was. A
// failure after the decision leaves the swap to the next settle (the table is the new one from
// then on). The failure's text is German, for the user.
Status replaceTableFiles(const QString& base, const QString& newBase, const TableHold& hold,
                         const QString& memoExtension = QStringLiteral(".FPT"), NewSet newSet = NewSet::Move);

// Removes what a build under `newBase` left (its memo, its index, its DBF last, where they are
// there, and the temporaries of copies into them cut off) once the build or its swap failed; `newBase` is a name of the
// builder's own that no work area opens. `memoExtension` as for replaceTableFiles().
void dropNewSet(const QString& newBase, const QString& memoExtension = QStringLiteral(".FPT"));

enum class SwapSettled {
    Nothing,   // no files of a swap beside the table
    Finished,  // a decided swap was finished: the new set is in place
    Undone,    // a swap cut off before its decision was undone: the old set stays
};

// Settles the files a swap of `base` left, with the table had exclusively for the time (the
// failure names another work area that has it open, or a swap under way in another process).
Result<SwapSettled> settleTableSwap(const QString& base);

// Whether files of a swap lie beside the DBF `dbfNativePath` (named as the DBF is, exact letter
// case): the quick look of an open before it settles.
bool tableSwapPending(const QString& dbfNativePath);

}  // namespace platform::xbase
