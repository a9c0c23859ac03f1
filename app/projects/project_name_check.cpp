#include "app/projects/project_name_check.h"

#include "app/core/shell/shell_window.h"
#include "app/projects/project_paths.h"
#include "app/projects/project_table.h"
#include "platform/mvserver/name_claim.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"

namespace marovelion {

using platform::Status;

namespace {

constexpr int kNameWidth = 200;  // P_NAME

// As the order PROJEKTE files a name: leading blanks belong to it.
const platform::mvserver::NameRule kProjectName{QStringLiteral("P_NAME"), QStringLiteral("PROJEKTE")};

}  // namespace

Status checkProjectNameForRegister(const QString& name, qint64 ownNumber) {
    const QString stored = platform::xbase::Trim(name);
    if (stored.trimmed().isEmpty()) return Status::failure(QStringLiteral("Bitte geben Sie einen Projektnamen ein!"));
    if (stored.size() > kNameWidth)
        return Status::failure(QStringLiteral("Der Projektname darf höchstens %1 Zeichen lang sein!").arg(kNameWidth));
    {
        PM_DB table;
        if (table.Used()) {
            if (Status free = checkProjectNameFreeIn(table, name, ownNumber); !free.ok()) return free;
        }
    }
    return checkProjectName(name);
}

Status checkProjectNameFreeIn(MyServer& table, const QString& name, qint64 ownNumber) {
    const auto own = [ownNumber](MyServer& t) {
        return static_cast<qint64>(t.FieldGet(QStringLiteral("P_NR")).numberValue()) == ownNumber;
    };
    if (!platform::mvserver::nameHeld(table, kProjectName, name, own))
        return checkProjectKeyFreeIn(table, name, ownNumber);
    return Status::failure(platform::ErrorKind::Refused,
                           QStringLiteral("Das Projekt >") + platform::xbase::Trim(name) +
                               QStringLiteral("< existiert bereits! Öffnen Sie es im Menü 'Datei' mit "
                                              "'Projektexplorer' oder geben Sie einen anderen "
                                              "Projektnamen ein!"));
}

// A project of the register other than `ownNumber` whose name the CAD side reads as `name`'s.
Status checkProjectKeyFreeIn(MyServer& table, const QString& typed, qint64 ownNumber) {
    const QString name = platform::xbase::Trim(typed);
    // The CAD program knows the active project by its key (umlauts transliterated, blanks as
    // "_", upper case): two projects of one key could not be told apart there.
    const QString key = MYSHELLWINDOW::ProjectKey(name);
    RecordWalk walk(table, RecordWalk::FromTop);
    for (; walk.more(); walk.next()) {
        if (table.Deleted()) continue;
        const QString other = platform::xbase::Trim(table.FieldGet(QStringLiteral("P_NAME")).textValue());
        if (MYSHELLWINDOW::ProjectKey(other) != key) continue;
        if (static_cast<qint64>(table.FieldGet(QStringLiteral("P_NR")).numberValue()) == ownNumber) continue;
        return Status::failure(
            platform::ErrorKind::Refused,
            QStringLiteral("Der Projektname >%1< ist vom Projekt >%2< nicht zu unterscheiden: das CAD-Programm kennt "
                           "beide als >%3<! Bitte geben Sie einen anderen Projektnamen ein!")
                .arg(name, other, key));
    }
    // A project behind the break of a damaged index may be the one the CAD program cannot tell apart.
    if (walk.cutShort())
        return Status::failure(
            platform::ErrorKind::Damaged,
            QStringLiteral("Das Projektverzeichnis kann nicht bis zu seinem Ende gelesen werden; der "
                           "Projektname >%1< wird nicht übernommen! ")
                    .arg(name) +
                table.ErrorText());
    return Status();
}

}  // namespace marovelion
