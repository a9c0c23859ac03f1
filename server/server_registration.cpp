#include "server/server_registration.h"

#include "lib/class_registry.h"
#include "server/kvfsserv.h"

#include <QStringList>

namespace marovelion {

namespace {

QString clsidKey() { return QStringLiteral("CLSID\\") + QLatin1String(CLSID_KVFSSERV); }
QString appIdKey() { return QStringLiteral("APPID\\") + QLatin1String(CLSID_KVFSSERV); }
QString exeName(const QString& programPath) {
    const QString upper = programPath.toUpper();
    const qsizetype slash = upper.lastIndexOf(u'\\');
    return slash < 0 ? QString() : upper.mid(slash + 1);
}

}  // namespace

QString kvfsLocalServerCommandLine(const QString& programPath) {
    return u'"' + programPath + QStringLiteral("\" /Automation");
}

bool registerKvfsEntries(const QString& programPath) {
    if (programPath.toUpper().endsWith(QLatin1String(".DBG")))
        return true;
    const QString name = QLatin1String(kKvfsServerName);
    const QString progId = QLatin1String(kKvfsProgId);
    const QString versioned = QLatin1String(kKvfsProgIdVersioned);
    const QString clsid = QLatin1String(CLSID_KVFSSERV);
    const QString command = kvfsLocalServerCommandLine(programPath);
    const QString exeKey = QStringLiteral("APPID\\") + exeName(programPath);
    const QString categories = clsidKey() + QStringLiteral("\\Implemented Categories");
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
        {clsidKey() + QStringLiteral("\\Programmable"), QString(), true},
        {categories, QString(), true},
        {categories + u'\\' + QLatin1String(kAutomationCategory), QString(), true},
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

void unregisterKvfsEntries(const QString& programPath) {
    const QString progId = QLatin1String(kKvfsProgId);
    const QString versioned = QLatin1String(kKvfsProgIdVersioned);
    const QString exeKey = QStringLiteral("APPID\\") + exeName(programPath);
    const QString categories = clsidKey() + QStringLiteral("\\Implemented Categories");
    const QStringList keys = {
        versioned + QStringLiteral("\\CLSID"),
        progId + QStringLiteral("\\CLSID"),
        progId + QStringLiteral("\\CurVer"),
        versioned,
        progId,
        clsidKey() + QStringLiteral("\\LocalServer"),
        clsidKey() + QStringLiteral("\\LocalServer32"),
        clsidKey() + QStringLiteral("\\ProgID"),
        clsidKey() + QStringLiteral("\\Programmable"),
        categories + u'\\' + QLatin1String(kAutomationCategory),
        categories,
        clsidKey() + QStringLiteral("\\VersionIndependentProgID"),
        clsidKey(),
        appIdKey(),
        exeKey + QStringLiteral("\\APPID"),
        exeKey,
    };
    Class_HKCR hkcr;
    for (const QString& key : keys)
        hkcr.DeleteSubKey(key);
}

}  // namespace marovelion
