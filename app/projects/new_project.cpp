#include "app/projects/new_project.h"

#include "app/core/startup/startup_notices.h"
#include "app/projects/project_name_check.h"
#include "app/projects/project_paths.h"
#include "app/projects/project_table.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/win_path.h"
#include "platform/sys/computer_name.h"
#include "platform/xbase/lock_wait.h"

#include <QDate>
#include <QStringList>
#include <QTime>

namespace marovelion {

using platform::Result;
using platform::xbase::Value;

namespace {

constexpr std::chrono::milliseconds kRegisterLockWait{30000};

}  // namespace

// Another workstation holds the lock only while it adds a project.
platform::Status lockProjectRegister(MyServer& table) {
    return platform::xbase::waitForLock(
        [&] { return table.FLock(); }, kRegisterLockWait,
        QStringLiteral("Die Projektdatenbank ist von einem anderen Benutzer gesperrt. Bitte versuchen Sie es "
                       "gleich noch einmal."));
}

Result<qint64> addProject(PM_DB& table, const NewProject& project, bool* nameTaken) {
    if (nameTaken) *nameTaken = false;
    if (!table.Used()) return Result<qint64>::failure(table.ErrorText());
    if (table.OpenedReadOnly()) {
        const QString problem =
            dataDirectoryWriteProblem(platform::fs::withTrailingBackslash(platform::fs::currentDirectory()));
        return Result<qint64>::failure(
            !problem.isEmpty() ? problem
                               : QStringLiteral("Die Projektdatenbank kann nicht beschrieben werden, sie ist nur zum "
                                                "Lesen geöffnet."));
    }
    // The name was free when the user chose it; another workstation may have made a project of
    // it since. Looked at again under the register's lock, which every adder takes, and kept
    // until the record is committed.
    if (const platform::Status locked = lockProjectRegister(table); !locked.ok()) return *locked.failure();
    struct Release {
        PM_DB& t;
        ~Release() { t.Unlock(); }
    } release{table};
    if (platform::Status free = checkProjectNameFreeIn(table, project.name); !free.ok()) {
        if (nameTaken) *nameTaken = true;
        return Result<qint64>::failure(free.message());
    }
    const Result<qint64> taken = nextProjectNumber();
    if (auto f = taken.failure()) return *f;
    const qint64 number = *taken;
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
        // The refusal is what the caller shows; the delete is all the clean-up that is left to try.
        (void)table.Delete();
        return Result<qint64>::failure(reason);
    }
    // A project keeps its paths whether their directories could be made or not, so the wizard does not show it.
    (void)MAKEPROJEKTPATHS(paths);
    if (!table.Commit()) {
        const QString failure = table.ErrorText();
        // The commit's failure is what the caller shows; the clean-up of
        // the row it left is all that can still be tried.
        (void)table.Delete();
        (void)table.Commit();
        return Result<qint64>::failure(failure);
    }
    return number;
}

}  // namespace marovelion
