// The registration of KVFSServ as the local automation server "KVFSServ.Application" in
// HKEY_CLASSES_ROOT.
//
// registerKvfsEntries writes the sixteen keys in their fixed order (ProgIDs with CLSID and
// CurVer, the CLSID key with LocalServer, LocalServer32, ProgID, Programmable, the automation
// component category and VersionIndependentProgID, the APPID key and the APPID entry of the
// program file) and stops at the first write that fails. The command line of LocalServer and
// LocalServer32 is the program path in double quotes followed by " /Automation": an unquoted
// path with blanks is taken blank by blank, which can start a different program. A program
// path ending in ".DBG" writes nothing and counts as success.
//
// unregisterKvfsEntries removes the keys one by one, children first, and ignores failures.
#pragma once

#include <QString>

namespace marovelion {

inline constexpr char kKvfsProgIdVersioned[] = "KVFSServ.Application.2";
// CLSID_KVFSSERV in registry form.
inline constexpr char CLSID_KVFSSERV[] = "{8E4C2A51-7B3D-4F6E-A19C-5D2B7E0F4C83}";
// The published component category of automation objects.
inline constexpr char kAutomationCategory[] = "{40FC6ED5-2438-11CF-A3DB-080036F12502}";

QString kvfsLocalServerCommandLine(const QString& programPath);

bool registerKvfsEntries(const QString& programPath);
void unregisterKvfsEntries(const QString& programPath);

}  // namespace marovelion
