#include "app/projects/project_name_check.h"

#include "app/projects/project_paths.h"
#include "app/projects/project_table.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/seek_key.h"

namespace marovelion {

using platform::Status;

namespace {

constexpr int kNameWidth = 200;  // P_NAME

}  // namespace

Status checkProjectNameForRegister(const QString& name, qint64 ownNumber) {
    const QString stored = platform::xbase::Trim(name);
    if (stored.trimmed().isEmpty()) return Status::failure(QStringLiteral("Bitte geben Sie einen Projektnamen ein!"));
    if (stored.size() > kNameWidth)
        return Status::failure(
            QStringLiteral("Der Projektname darf höchstens %1 Zeichen lang sein!").arg(kNameWidth));
    {
        PM_DB table;
        if (table.Used()) {
            if (Status free = checkProjectNameFreeIn(table, name, ownNumber); !free.ok()) return free;
        }
    }
    return checkProjectName(name);
}

Status checkProjectNameFreeIn(MyServer& table, const QString& name, qint64 ownNumber) {
    const QString stored = platform::xbase::Trim(name);
    if (!findProject(table, stored)) return Status();
    const QString key = platform::xbase::SeekKey(stored);
    for (; !table.EoF() && platform::xbase::SeekKey(table.FieldGetTrim(QStringLiteral("P_NAME"))) == key;
         table.Skip()) {
        if (static_cast<qint64>(table.FieldGet(QStringLiteral("P_NR")).numberValue()) == ownNumber) continue;
        return Status::failure(QStringLiteral("Das Projekt >") + stored +
                               QStringLiteral("< existiert bereits! Öffnen Sie es im Menü 'Datei' mit "
                                              "'Projektexplorer' oder geben Sie einen anderen "
                                              "Projektnamen ein!"));
    }
    return Status();
}

}  // namespace marovelion
