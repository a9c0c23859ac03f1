// Finding automation servers by ProgID: the running instance, or a new one.
//
// Bus names. A ProgID maps to the well-known bus name "de.korvalin.progid." followed by the
// ProgID without its version suffix, lower-cased (ProgIDs compare without regard to case):
//   - the version suffix is a last dot-separated component made of digits only, present when
//     the ProgID has at least three components ("Marovelion2000.Application.15" and
//     "Marovelion2000.Application" name the same server);
//   - within each component, the letters a-z and the digits stay; every other character, and
//     a digit that starts a component, becomes "_" plus two lower-case hexadecimal digits of
//     its code ("_" plus "u" and four digits above 0xFF); an empty component becomes "_";
//   so "Marovelion2000.Application" -> "de.korvalin.progid.marovelion2000.application" and
//   "VR-Points.App" -> "de.korvalin.progid.vr_2dpoints.app". A name longer than the bus
//   allows (255) is a failure.
//
// The class registration lives in HKEY_CLASSES_ROOT: "<ProgID>\CLSID" (default value: the
// class id in braces); when the ProgID has no CLSID key, its "CurVer" names the current
// versioned ProgID, whose CLSID is taken. "CLSID\{class id}\LocalServer32" holds the command
// line that starts the server: a program path, quoted when it holds blanks (an unquoted path
// with blanks is tried blank by blank as Windows does), and arguments split at blanks with
// double quotes grouping. The program path is a Windows path (resolved through the drive
// map) or a path of this machine. The program is started directly, never through a shell, with
// this process's environment.
#pragma once

#include "platform/base/result.h"
#include "platform/com/automation_client.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace platform::com {

// The D-Bus interface every automation object implements, and the prefix of ProgID bus names.
inline constexpr char kAutomationInterface[] = "de.korvalin.Automation";
inline constexpr char kProgIdBusPrefix[] = "de.korvalin.progid.";

// The ProgID without a version suffix (see above).
QString versionIndependentProgId(const QString& progId);
// The bus name of a ProgID (see above); fails for an empty ProgID or an over-long name.
Result<QString> busNameForProgId(const QString& progId);

// Binds the running instance of a ProgID (the owner of its bus name). Fails with a German text
// when none runs; never starts a server.
Result<AutomationClient> bindRunning(const QString& progId);

// The running instance when there is one (servers serve every client); else starts the
// registered LocalServer32 command line and waits up to startTimeoutMs for the server to
// claim its bus name. Fails when the ProgID is not registered, the program cannot be started,
// it ends before registering, or the wait runs out.
Result<AutomationClient> createInstance(const QString& progId, int startTimeoutMs = 60000);

// The LocalServer32 command line registered for a ProgID (following CLSID and CurVer).
Result<QString> localServerCommand(const QString& progId);
// The class id registered for a ProgID ("{...}"), following CurVer.
Result<QString> classIdOfProgId(const QString& progId);

// A command line split into program (a path of this machine) and arguments, as described
// above. fileExists decides for unquoted paths with blanks; the default looks at the disk.
struct CommandLine {
    QString program;
    QStringList arguments;
};
Result<CommandLine> splitCommandLine(const QString& commandLine,
                                     const std::function<bool(const QString&)>& fileExists = {});

// The piece of HKEY_CLASSES_ROOT this layer reads and writes. The default is the registry
// layer (platform/registry); tests and tools may put their own in place.
struct ClassesRoot {
    // The value valueName (empty: the default value) of keyPath; a failure when absent.
    std::function<Result<QString>(const QString& keyPath, const QString& valueName)> read;
    // Writes a text (REG_SZ) value, creating the keys on the way.
    std::function<Status(const QString& keyPath, const QString& valueName, const QString& text)> write;
    // Removes a key with everything below it; removing an absent key succeeds.
    std::function<Status(const QString& keyPath)> removeTree;
};
void setClassesRoot(ClassesRoot access);  // an empty member falls back to the default
const ClassesRoot& classesRoot();

}  // namespace platform::com
