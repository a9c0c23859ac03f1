// Project archives: the ZIP form of the project register's export, holding one table and its
// memo file (PROJEKTE.DBF and PROJEKTE.FPT); the table archives of platform/zip under the
// project register's name.
//
// Contract:
// - writeProjectArchive() stores the given files under their bare file names. It writes to a
//   temporary name beside the archive and renames it at the end, so that a failure or a kill
//   leaves no half archive; an archive of the same name is replaced only by a complete one.
// - An archive from elsewhere is outside input. readProjectArchiveImage() and
//   extractProjectArchive() accept exactly two entries, a table "<name>.DBF" and its memo
//   "<name>.FPT" (letter case aside), with plain names: an entry with a directory part, "..",
//   an absolute path, a drive letter or a control character is refused, as is any other entry.
//   Sizes are bounded; data are checked against their checksums.
// - extractProjectArchive() writes only the two files, only into the given directory, each
//   first under a temporary name, renamed when both are complete; on failure it leaves nothing.
// - Paths are local (POSIX) paths: the caller translates at the file-system boundary.
// - Every failure carries a German text for the user.
#pragma once

#include "platform/base/result.h"
#include "platform/zip/table_archive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace marovelion {

// The largest table or memo file the reader takes out of an archive.
inline constexpr qint64 kProjectArchiveMaxEntrySize = platform::zip::kMaxEntrySize;

// Called with the share done (0..100) during long steps; false asks to stop.
using ArchiveProgress = platform::zip::Progress;

// The two files an archive carries, by their names inside the archive.
using ProjectArchiveImage = platform::zip::ArchiveImage;

// What extractProjectArchive() wrote: the local paths of the table and its memo.
using ExtractedProjectArchive = platform::zip::ExtractedArchive;

// The archive as its messages name it.
platform::zip::ArchiveKind projectArchiveKind();

// Whether `name` may be an entry of a project archive: a plain file name, no directory part,
// no "..", no absolute path, no drive letter, no control characters.
platform::Status checkArchiveEntryName(const QString& name);

// Whether the file starts like a ZIP archive (a local file header or an empty archive's end).
bool looksLikeZipArchive(const QString& path);

// Writes the ZIP archive `archivePath` holding `files` under their bare names.
platform::Status writeProjectArchive(const QString& archivePath, const QStringList& files,
                                     const ArchiveProgress& progress = {});

// Reads an archive image (the bytes of a .PED file) into memory, with every rule above.
platform::Result<ProjectArchiveImage> readProjectArchiveImage(const QByteArray& image);

// Extracts the table and its memo of the archive `archivePath` into `targetDir`.
platform::Result<ExtractedProjectArchive> extractProjectArchive(const QString& archivePath, const QString& targetDir,
                                                                const ArchiveProgress& progress = {});

}  // namespace marovelion
