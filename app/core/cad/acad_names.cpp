/*
 * Small rules on names and version texts that work on their arguments alone, without asking
 * AutoCAD or the registry. They look for parts of a text and do not take it apart, so "15.05s"
 * counts as release 15.
 */
#include "app/core/cad/acad_names.h"

namespace marovelion {

AcadRelease acadReleaseFifteenFirst(const QString& version) {
    if (version.contains(QLatin1String("15"))) return AcadRelease::R15;
    if (version.contains(QLatin1String("14"))) return AcadRelease::R14;
    return AcadRelease::None;
}

// The order of the two tests matters only for a text holding both numbers: "15.14" is release 14
// here.
AcadRelease acadReleaseFourteenFirst(const QString& version) {
    if (version.contains(QLatin1String("14"))) return AcadRelease::R14;
    if (version.contains(QLatin1String("15"))) return AcadRelease::R15;
    return AcadRelease::None;
}

QString acadProgId(const QString& versionSuffix) {
    const QString base = QStringLiteral("AutoCAD.Application");
    return versionSuffix.isEmpty() ? base : base + QLatin1Char('.') + versionSuffix;
}

bool isMapProduct(const QString& productName) {
    const QString upper = productName.toUpper();
    return upper.contains(QLatin1String("MAP")) || upper.contains(QLatin1String("LAND DEVELOPMENT")) ||
           upper.contains(QLatin1String("LAND DESKTOP"));
}

bool subKeyListHolds(const QStringList& subKeys, const QString& name) {
    return subKeys.contains(name, Qt::CaseInsensitive);
}

QString normalizedArxName(const QString& name) {
    QString upper = name.toUpper();
    if (!upper.contains(QLatin1String(".ARX"))) upper += QLatin1String(".ARX");
    return upper;
}

// Without a backslash lastIndexOf gives -1, so mid starts at 0 and the whole text is returned.
QString lastPathPart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1); }

}  // namespace marovelion
