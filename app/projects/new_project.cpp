#include "app/projects/new_project.h"

#include "app/projects/project_paths.h"
#include "app/projects/project_table.h"
#include "platform/sys/computer_name.h"

#include <QDate>
#include <QStringList>
#include <QTime>

namespace marovelion {

using platform::Result;
using platform::xbase::Value;

Result<qint64> addProject(PM_DB& table, const NewProject& project) {
    if (!table.Used()) return Result<qint64>::failure(table.ErrorText());
    const qint64 number = nextProjectNumber();
    if (number <= 0)
        return Result<qint64>::failure(QStringLiteral("Die Zählertabelle gibt keine neue Projektnummer her."));
    if (!table.Append()) return Result<qint64>::failure(table.ErrorText());
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    const QDate today = QDate::currentDate();
    std::vector<std::pair<QString, Value>> values{{QStringLiteral("P_NAME"), project.name},
                                                  {QStringLiteral("P_NR"), Value(number)}};
    QStringList paths;
    for (const auto& [field, path] : project.directories) {
        values.emplace_back(field, path);
        paths << path;
    }
    // The computer's name is cut to its field on purpose: it only tells who made the project.
    values.emplace_back(QStringLiteral("ERZEUGER"), ComputerName().left(20));
    values.emplace_back(QStringLiteral("INFO"), project.description);
    values.emplace_back(QStringLiteral("FIRSTTIME"), time);
    values.emplace_back(QStringLiteral("FIRSTWRITE"), Value(today));
    values.emplace_back(QStringLiteral("LASTTIME"), time);
    values.emplace_back(QStringLiteral("LASTWRITE"), Value(today));
    for (const auto& [field, value] : values) {
        if (table.FieldPut(field, value)) continue;
        const QString reason = table.ErrorText();
        (void)table.Delete();
        return Result<qint64>::failure(reason);
    }
    (void)MAKEPROJEKTPATHS(paths);
    if (!table.Commit()) {
        const QString reason = table.ErrorText();
        (void)table.Delete();
        (void)table.Commit();
        table.Unlock();
        return Result<qint64>::failure(reason);
    }
    table.Unlock();
    return number;
}

}  // namespace marovelion
