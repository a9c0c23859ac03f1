// Settings files (".INI") with the semantics of the Windows profile functions.
//
// - A file is named by a Windows path and reached through platform/fs (drive map, letter case
//   resolved per component); a bare name such as "Korvalin.INI" lies in the current
//   directory (platform/fs/current_dir.h).
// - Section and key names compare without regard to case and to surrounding blanks; when a
//   section or a key occurs more than once, the first occurrence wins.
// - A value is the text after the first '=' without surrounding blanks; a value enclosed in
//   matching double or single quotes loses them.
// - Lines that are neither "[section]" nor "key=value" (comments starting with ';', blank
//   lines, anything malformed) are never read as entries and are kept as they are.
// - Every call reads the file afresh, so two processes writing the same file stay in step.
// - Writing changes only the line concerned (or adds one) and keeps every other line byte
//   for byte, the line ends, and the encoding: UTF-8 when the file is valid UTF-8 with at
//   least one non-ASCII character or a byte-order mark, UTF-16 (little or big endian) when it
//   begins with that byte-order mark, as the Windows profile functions read and write it,
//   Windows-1252 otherwise (also for a new file). Writes are atomic (temporary file +
//   rename) and serialised between processes of this machine; a symbolic link is written
//   through, not replaced.
// - A missing file reads as empty; writing creates it (its directory must exist).
// - A file that holds no settings (unreadableReason) is never written: binary data, or text
//   without a single "[section]" line. Every write to it is refused with that reason.
// - Line breaks in a written value become blanks, so a value can never add lines; a key or
//   section name that would not read back (empty, holding '=' or '[', or a line break) is
//   refused.
#pragma once

#include "platform/base/result.h"

#include <QString>
#include <QStringList>

namespace platform::ini {

// The value of [section] key, or defaultValue when the file, the section or the key is
// missing. An entry that is present but empty gives the empty text.
QString readString(const QString& file, const QString& section, const QString& key,
                   const QString& defaultValue = QString());

// The value as a number, as GetPrivateProfileInt reads it: optional blanks and sign, then
// decimal digits (or "0x" and hex digits); the digits up to the first other character count.
// A present value without leading digits is 0; a missing entry gives defaultValue.
int readInt(const QString& file, const QString& section, const QString& key, int defaultValue = 0);

// Why the file holds no settings: "Die Datei enthält Binärdaten" (a NUL character in its text
// as decoded) or "Die Datei enthält keinen Abschnitt mit Einstellungen"; empty when it is
// missing, blank or holds a section.
QString unreadableReason(const QString& file);

// Whether [section] key is present.
bool hasKey(const QString& file, const QString& section, const QString& key);

// Sets [section] key to value: replaces the first such entry (keeping the key's spelling in
// the file), else adds it at the end of the first such section, else adds the section at the
// end of the file.
platform::Status writeString(const QString& file, const QString& section, const QString& key, const QString& value);

// Removes the first [section] key entry; success also when there is none.
platform::Status deleteKey(const QString& file, const QString& section, const QString& key);

// Removes the first [section] with all its lines; success also when there is none.
platform::Status deleteSection(const QString& file, const QString& section);

// The section names in file order, each once (first spelling).
QStringList sections(const QString& file);

// The keys of the first [section] in file order, each once (first spelling).
QStringList keys(const QString& file, const QString& section);

}  // namespace platform::ini
