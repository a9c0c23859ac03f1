/*
 * Works out which directories AutoCAD's support path needs, picks those that are absent and words
 * the message about them. The functions work on text alone: the current path and the file test
 * come from the caller, and nothing is written to AutoCAD here.
 */
#include "app/core/cad/acad_support_path.h"

#include <QStringList>

namespace marovelion {

SupportPathEntries supportPathEntries(const QString& sysPath, const QString& productName,
                                      const std::function<bool(const QString&)>& fileExists) {
    const QString upper = sysPath.toUpper();
    auto derive = [&](const char* replacement) {
        QString s = upper;
        return s.replace(QLatin1String("\\SYS\\"), QLatin1String(replacement));
    };
    SupportPathEntries e;
    e.sys = derive("\\SYS");
    e.prg = derive("\\PRG");
    e.gfk = derive("\\GFK");
    e.usr = derive("\\USR");
    e.mnu = derive("\\MNU");
    e.dgm = derive("\\DGM");
    e.dgmForProduct = productName.toUpper().contains(QLatin1String("MAROVELION"));
    // The order spares other products the file test, and an empty fileExists counts as module
    // absent.
    e.dgmWanted = e.dgmForProduct && fileExists && fileExists(e.dgm + QStringLiteral("\\VENTHOLM.ARX"));
    return e;
}

QString missingSupportEntries(const SupportPathEntries& e, const QString& supportPath) {
    QStringList wanted{e.sys, e.prg, e.gfk, e.usr, e.mnu};
    if (e.dgmWanted) wanted << e.dgm;
    QString collection;
    for (const QString& entry : wanted) {
        if (supportPath.contains(entry, Qt::CaseSensitive)) continue;
        if (!collection.isEmpty()) collection += QLatin1Char(';');
        collection += entry;
    }
    return collection;
}

QString supportPathBoxText(const QString& collection) {
    QString lines = collection;
    lines.replace(QLatin1Char(';'), QStringLiteral(";\r\n"));
    return QStringLiteral("Der eingestellte AutoCAD-Supportpfad muß um den Eintrag\r\n") + lines +
           QStringLiteral("erweitert werden!\r\n\r\nIch nehme diese Änderung jetzt vor!");
}

}  // namespace marovelion
