// Text arithmetic on Windows paths. Nothing here touches the disk or the drive map; '/' and
// '\' both count as separators, and letter case is kept.
#pragma once

#include <QChar>
#include <QString>

namespace platform::fs {

// The upper-case drive letter of "C:..." paths, else a null QChar.
QChar driveLetter(const QString& path);

// Everything up to and including the last separator ("C:\A\B.TXT" -> "C:\A\"); "C:" for
// "C:B.TXT"; empty when the path has neither separator nor drive.
QString directoryPart(const QString& path);

// The part after the last separator or drive colon ("C:\A\B.TXT" -> "B.TXT").
QString fileNamePart(const QString& path);

// The extension of the file name without the dot ("B.TXT" -> "TXT", "B" -> "", ".rc" -> "").
QString extensionPart(const QString& path);

// The file name without its extension ("B.TAR.GZ" -> "B.TAR").
QString baseNamePart(const QString& path);

// Whether the path ends in a separator.
bool hasTrailingBackslash(const QString& path);

// The path with one trailing '\' (the empty text stays empty; "C:" becomes "C:\").
QString withTrailingBackslash(const QString& path);

// The path without trailing separators, except the one of a drive root ("C:\").
QString withoutTrailingBackslash(const QString& path);

}  // namespace platform::fs
