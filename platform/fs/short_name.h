// Short (8.3) names of directory entries, for callers that ask for them.
//
// This machine keeps no short names, so they are derived as Windows derives them: a name
// that already has 8.3 form keeps it; any other gets the first six usable characters of its
// base name in upper case, "~" and a number, and the first three characters of its
// extension ("Langer Dateiname.text" -> "LANGER~1.TEX"). Numbers are handed out in byte
// order of the long names of the directory, so a name keeps its short name while the
// directory does not change. nativePath() accepts these short names as well.
#pragma once

#include <QMap>
#include <QString>

namespace platform::fs {

// Whether a name already has 8.3 form (at most 8 characters, at most one dot followed by at
// most 3 characters, no blanks or characters Windows refuses in short names).
bool isShortName(const QString& name);

// The short name of one entry of a directory (real path).
QString shortName(const QString& nativeDirectory, const QString& longName);

// Long name -> short name for every entry of a directory that needs one.
QMap<QString, QString> shortNames(const QString& nativeDirectory);

}  // namespace platform::fs
