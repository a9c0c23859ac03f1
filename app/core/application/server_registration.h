// The registration of Marovelion as the local automation server "Marovelion2000.Application"
// in HKEY_CLASSES_ROOT.
//
// RegisterServerEntries writes the thirteen default values (ProgIDs with their CLSID and
// CurVer, the CLSID key with LocalServer, LocalServer32, ProgID and VersionIndependentProgID,
// the APPID key and the APPID entry of the program file) in that order and stops at the first
// write that fails. The command line of LocalServer and LocalServer32 is the program path in
// double quotes followed by " /Automation": an unquoted path with blanks would be taken blank
// by blank, which can start a different program. A program path ending in ".DBG" (a debug
// build) writes nothing and counts as success.
//
// UnregisterServerEntries deletes every key the registration made, children first, and
// ignores failures.
#pragma once

#include <QString>

namespace marovelion {

inline constexpr char kMrvProgId[] = "Marovelion2000.Application";
inline constexpr char kMrvProgIdVersioned[] = "Marovelion2000.Application.15";
inline constexpr char kMrvServerName[] = "Marovelion2000-ActiveXServer";
// CLSID_MRV2000 in registry form.
inline constexpr char CLSID_MRV2000[] = "{6C3B9E27-4D1A-4F8B-9E52-7A0D3C1B2F64}";

// The LocalServer32 command line for a program path (Windows form).
QString LocalServerCommandLine(const QString& programPath);
// The upper-cased file name of the program (the part behind the last "\").
QString ProgramExeName(const QString& programPath);

// True when every entry was written (or nothing had to be written).
bool RegisterServerEntries(const QString& programPath);
void UnregisterServerEntries(const QString& programPath);

}  // namespace marovelion
