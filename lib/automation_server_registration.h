// The entries in HKEY_CLASSES_ROOT that make a program a local automation server, and the
// command-line switches that write or remove them.
//
// writeAutomationServerEntries writes, in this order and stopping at the first write that
// fails: the versioned ProgID with its CLSID, the ProgID with its CLSID and CurVer, the CLSID
// key with LocalServer, LocalServer32 and ProgID, for a programmable server its Programmable
// key and the automation component category under "Implemented Categories", then
// VersionIndependentProgID, the APPID key of the class and the APPID entry of the program
// file. The command line of LocalServer and LocalServer32 is the program path in double quotes
// followed by " /Automation": an unquoted path with blanks would be taken blank by blank,
// which can start a different program. A program path ending in ".DBG" (a debug build) writes
// nothing and counts as success. removeAutomationServerEntries deletes the same keys, children
// first, going on past a failure; APPID\{class id} goes with every value other tools added to
// it. It answers whether every key is gone (a key that was not there counts as removed).
//
// runRegistrationSwitches looks for /REGISTER, /UNREGISTER, /REGSERVER and /UNREGSERVER (or
// with "-") in the arguments after the program path, runs each one found in that order and
// shows "Server successfully registered!" / "unregistered!" for the last of the first two
// when no silent switch followed it and every step it ran succeeded: a step that failed told
// it in its own box, and the success is not claimed after it.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The published component category of automation objects.
inline constexpr char kAutomationCategory[] = "{40FC6ED5-2438-11CF-A3DB-080036F12502}";

struct AutomationServerEntries {
    QString name;             // the default value of the ProgID, CLSID and APPID keys
    QString progId;           // version independent
    QString progIdVersioned;  // what CurVer names
    QString clsid;            // "{...}"
    QString programPath;      // Windows form
    bool programmable = false;
};

// The LocalServer32 command line for a program path (Windows form).
QString localServerCommandLine(const QString& programPath);
// The upper-cased file name of the program (the part behind the last "\").
QString programFileName(const QString& programPath);

// True when every entry was written (or nothing had to be written).
bool writeAutomationServerEntries(const AutomationServerEntries& server);
bool removeAutomationServerEntries(const AutomationServerEntries& server);
// Writes the entries; a failure is told in the box "ActiveX Server Registration Error
// Encountered".
bool registerAutomationServer(const AutomationServerEntries& server);
// Removes the entries; a key that stays is told in the box "ActiveX Server Unregistration Error
// Encountered".
bool unregisterAutomationServer(const AutomationServerEntries& server);

// True when a registration switch was given (and run): the program then ends.
// Each step answers whether it succeeded.
bool runRegistrationSwitches(const QStringList& arguments, const std::function<bool()>& registerServer,
                             const std::function<bool()>& unregisterServer);
