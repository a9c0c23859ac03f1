#include "app/core/application/server_registration.h"

#include "lib/class_registry.h"

#include <QStringList>

namespace marovelion {

namespace {

QString clsidKey() { return QStringLiteral("CLSID\\") + QLatin1String(CLSID_MRV2000); }
QString appIdKey() { return QStringLiteral("APPID\\") + QLatin1String(CLSID_MRV2000); }

}  // namespace

QString LocalServerCommandLine(const QString& programPath) {
    return u'"' + programPath + QStringLiteral("\" /Automation");
}

QString ProgramExeName(const QString& programPath) {
    return programPath.mid(programPath.lastIndexOf(u'\\') + 1).toUpper();
}

bool RegisterServerEntries(const QString& programPath) {
    if (programPath.toUpper().endsWith(QLatin1String(".DBG")))
        return true;
    const QString name = QLatin1String(kMrvServerName);
    const QString progId = QLatin1String(kMrvProgId);
    const QString versioned = QLatin1String(kMrvProgIdVersioned);
    const QString clsid = QLatin1String(CLSID_MRV2000);
    const QString command = LocalServerCommandLine(programPath);
    const QString exeKey = QStringLiteral("APPID\\") + ProgramExeName(programPath);
    struct Entry {
        QString key;
        QString value;
        bool keyOnly = false;
    };
    const Entry entries[] = {
        {versioned, name},
        {versioned + QStringLiteral("\\CLSID"), clsid},
        {progId, name},
        {progId + QStringLiteral("\\CLSID"), clsid},
        {progId + QStringLiteral("\\CurVer"), versioned},
        {clsidKey(), name},
        {clsidKey() + QStringLiteral("\\LocalServer"), command},
        {clsidKey() + QStringLiteral("\\LocalServer32"), command},
        {clsidKey() + QStringLiteral("\\ProgID"), versioned},
        {clsidKey() + QStringLiteral("\\VersionIndependentProgID"), progId},
        {appIdKey(), name},
        {exeKey, QString(), true},
        {exeKey + QStringLiteral("\\APPID"), clsid},
    };
    Class_HKCR hkcr;
    for (const Entry& e : entries) {
        const qint32 rc = e.keyOnly ? hkcr.CreateKey(e.key) : hkcr.WriteString(e.key, QString(), e.value);
        if (rc != 0)
            return false;
    }
    return true;
}

void UnregisterServerEntries(const QString& programPath) {
    const QString progId = QLatin1String(kMrvProgId);
    const QString versioned = QLatin1String(kMrvProgIdVersioned);
    const QString exeKey = QStringLiteral("APPID\\") + ProgramExeName(programPath);
    Class_HKCR hkcr;
    // APPID\{class id} may carry values other tools added (RunAs, LaunchPermission, ...);
    // deleting the key takes them with it.
    const QStringList keys = {
        versioned + QStringLiteral("\\CLSID"),
        progId + QStringLiteral("\\CLSID"),
        progId + QStringLiteral("\\CurVer"),
        versioned,
        progId,
        clsidKey() + QStringLiteral("\\LocalServer"),
        clsidKey() + QStringLiteral("\\LocalServer32"),
        clsidKey() + QStringLiteral("\\ProgID"),
        clsidKey() + QStringLiteral("\\VersionIndependentProgID"),
        clsidKey(),
        appIdKey(),
        exeKey + QStringLiteral("\\APPID"),
        exeKey,
    };
    for (const QString& key : keys)
        hkcr.DeleteSubKey(key);
}

}  // namespace marovelion
