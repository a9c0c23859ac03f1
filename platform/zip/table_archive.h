// Table archives: the ZIP form of the system's export files (".PED" of the project register,
// ".OED" of an object profile), each holding one table and its memo file, stored under their
// bare names ("PROJEKTE.DBF" and "PROJEKTE.FPT", "KVNT0003.DBF" and "KVNT0003.FPT").
//
// Contract:
// - writeArchive() stores the given files under their bare file names. It writes to a temporary
//   name beside the archive and renames it at the end, so that a failure or a kill leaves no
//   half archive; an archive of the same name is replaced only by a complete one.
// - An archive from elsewhere is outside input. readArchiveImage() and extractArchive() accept
//   exactly two entries, a table "<name>.DBF" and its memo "<name>.FPT" (letter case aside),
//   with plain names: an entry with a directory part, "..", an absolute path, a drive letter or
//   a control character is refused, as is any other entry. Sizes are bounded; data are checked
//   against their checksums.
// - extractArchive() writes only the two files, only into the given directory, each first under
//   a temporary name, renamed when both are complete; on failure it leaves nothing.
// - Paths are local (POSIX) paths: the caller translates at the file-system boundary.
// - Every failure carries a German text for the user, which names the kind of archive.
#pragma once

#include "platform/base/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::zip {

// The largest table or memo file the reader takes out of an archive.
inline constexpr qint64 kMaxEntrySize = qint64(1) << 30;

// Called with the share done (0..100) during long steps; false asks to stop.
using Progress = std::function<bool(int percent)>;

// What the messages call the archive ("Projektarchiv", a neuter noun that fits "Das %1 ...",
// "kein lesbares %1") and the extension its temporary files are marked with ("ped").
struct ArchiveKind {
    QString noun;
    QString extension;
};

// The two files an archive carries, by their names inside the archive.
struct ArchiveImage {
    QString tableName;  // "PROJEKTE.DBF"
    QString memoName;   // "PROJEKTE.FPT"
    QByteArray table;
    QByteArray memo;
};

// What extractArchive() wrote: the local paths of the table and its memo.
struct ExtractedArchive {
    QString tablePath;
    QString memoPath;
};

// Whether `name` may be an entry of an archive: a plain file name, no directory part, no "..",
// no absolute path, no drive letter, no control characters.
Status checkEntryName(const QString& name);

// Whether the file starts like a ZIP archive (a local file header or an empty archive's end).
bool looksLikeZipArchive(const QString& path);

// Writes the ZIP archive `archivePath` holding `files` under their bare names.
Status writeArchive(const ArchiveKind& kind, const QString& archivePath, const QStringList& files,
                    const Progress& progress = {});

// Reads an archive image (the bytes of an export file) into memory, with every rule above.
Result<ArchiveImage> readArchiveImage(const ArchiveKind& kind, const QByteArray& image);

// Extracts the table and its memo of the archive `archivePath` into `targetDir`.
Result<ExtractedArchive> extractArchive(const ArchiveKind& kind, const QString& archivePath, const QString& targetDir,
                                        const Progress& progress = {});

}  // namespace platform::zip
