// A project register of the older layout, as the tests of its conversion start from: dBASE III
// written by another xBase library (python3-dbf), the name in NAME, a DBT memo when asked for,
// no project number; four rows, the third deleted.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace marovelion::testing {

inline bool havePythonDbf() {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import dbf")});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

inline ::testing::AssertionResult writeOlderRegister(const QString& dbfPath, bool withMemo) {
    const QString layout = withMemo ? QStringLiteral("name C(60); info M; z_pfad C(80); art C(10)")
                                    : QStringLiteral("name C(60); z_pfad C(80)");
    const QString script = QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1], sys.argv[2], dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
memo = sys.argv[3] == '1'
rows = [('Südhang', 'Hanglage am Ortsrand', 'Z:\\P\\SUED\\CAD\\', 'B'),
        ('Nordost', '', 'Z:\\P\\NORDOST\\CAD\\', ''),
        ('Alt gelöscht', 'weg', '', ''),
        ('Nord', 'Zeile 1\r\nZeile 2', 'Z:\\P\\NORD\\CAD\\', 'F')]
for name, info, pfad, art in rows:
    if memo:
        t.append((name, info, pfad, art))
    else:
        t.append((name, pfad))
dbf.delete(t[2])
t.close()
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), script, dbfPath, layout, withMemo ? QStringLiteral("1") : QStringLiteral("0")});
    if (!p.waitForFinished(60000)) return ::testing::AssertionFailure() << "python3 did not finish";
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ::testing::AssertionFailure() << p.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

}  // namespace marovelion::testing
