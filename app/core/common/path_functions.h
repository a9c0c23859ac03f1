// General path and text functions of the main program. They keep no state.
#pragma once

#include <QString>

namespace marovelion {

// The text with the German umlauts and ß spelt out: ä -> ae, ö -> oe, ü -> ue, Ä -> Ae,
// Ö -> Oe, Ü -> Ue, ß -> ss. Every other character stays.
QString STRNOUMLAUT(const QString& text);

// Whether the path names a directory that can be made current. Tries exactly that, and
// afterwards makes the drive and directory that were current before current again, whatever
// happened.
bool ISDIR(const QString& path);

// A directory path completed with a drive and a trailing backslash: a path without a drive
// gets the current drive in front ("\Daten" -> "C:\Daten\", "Daten" -> "C:\Daten\", the
// empty text -> "C:\"), and one without a trailing backslash gets one. '/' counts as '\'.
QString MAKEFULLPATHNAME(const QString& path);

}  // namespace marovelion
