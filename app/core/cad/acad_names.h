// Naming rules of the CAD link: ProgIDs, releases, products, profiles and ARX modules.
#pragma once

#include <QString>
#include <QStringList>

namespace marovelion {

enum class AcadRelease { None, R14, R15 };

// The CAD program's key of release 15 under HKEY_LOCAL_MACHINE (its products, "CurVer") and
// under HKEY_CURRENT_USER (the profiles of a product).
inline const QString kR15Key = QStringLiteral("Software\\Autodesk\\AutoCAD\\R15.0");

// The release named by a version text, testing "15" first (the command channel, the start,
// new drawings, the profile check).
AcadRelease acadReleaseFifteenFirst(const QString& version);
// Testing "14" first: a text holding both counts as release 14 (property reads and writes).
AcadRelease acadReleaseFourteenFirst(const QString& version);

// "AutoCAD.Application", or "AutoCAD.Application." + suffix for a non-empty [System]
// ACADVERSION.
QString acadProgId(const QString& versionSuffix);

// A product counts as a Map product when its name, in upper case, contains "MAP",
// "LAND DEVELOPMENT" or "LAND DESKTOP".
bool isMapProduct(const QString& productName);

// Whether a list of registry sub-keys holds a profile name: the same name, without regard to
// case, as registry key names compare. (A name that only begins another entry does not count:
// "Korvalin Marovelion 5 alt" does not make the profile "Korvalin Marovelion 5" exist, and
// activating a profile that does not exist fails.)
bool subKeyListHolds(const QStringList& subKeys, const QString& name);

// An ARX module name as it is compared: upper case, ".ARX" appended unless it holds ".ARX".
QString normalizedArxName(const QString& name);

// The file name of a Windows path: the text after the last "\".
QString lastPathPart(const QString& path);

}  // namespace marovelion
