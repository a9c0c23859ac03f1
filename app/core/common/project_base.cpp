/*
 * Reads the base directory for projects and completes it to a full path. ReadProjectBase decides
 * whether the kept text names a folder, and inEffect relies on that by testing only for empty.
 */
#include "app/core/common/project_base.h"

#include "app/core/common/path_functions.h"
#include "app/core/common/registry_root.h"
#include "lib/registry_functions.h"
#include "platform/fs/path_map.h"

#include <QDir>

namespace marovelion {

QString ProjectBase::inEffect() const {
    return MAKEFULLPATHNAME(
        stored.isEmpty() ? platform::fs::windowsPath(QDir::homePath()) + QStringLiteral("\\Projekte") : stored);
}

ProjectBase ReadProjectBase() {
    const QString kept = RegistryReadString(QStringLiteral("CU"), kRegistryRoot + QStringLiteral("\\Extras"),
                                            QStringLiteral("PROJEKT_PFAD"))
                             .trimmed();
    QString named = kept;
    while (named.endsWith(u'\\') || named.endsWith(u'/')) named.chop(1);
    // The chopped copy serves only this test: "\" leaves nothing and gives no base, while "C:\"
    // leaves "C:" and is returned with its backslash.
    return ProjectBase{named.trimmed().isEmpty() ? QString() : kept};
}

}  // namespace marovelion
