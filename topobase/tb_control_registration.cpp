/*
 * Writes the class registry entries that lead from the control's ProgID to its class id and back,
 * and from the class id to the library.
 */
#include "topobase/tb_control_registration.h"

#include "platform/registry/registry.h"

#include <QString>

#include <tuple>

namespace marovelion {

platform::Status registerTopobaseControl() {
    namespace reg = platform::registry;
    const QString progId = QString::fromLatin1(kTopobaseProgId);
    const QString classId = QString::fromLatin1(kTopobaseClassId);
    const QString description = QString::fromLatin1(kTopobaseDescription);
    const QString clsidKey = QStringLiteral("CLSID\\") + classId;
    for (const auto& [key, value] :
         {std::tuple{progId, description}, std::tuple{progId + QStringLiteral("\\CLSID"), classId},
          std::tuple{clsidKey, description}, std::tuple{clsidKey + QStringLiteral("\\ProgID"), progId},
          std::tuple{clsidKey + QStringLiteral("\\InprocServer32"), QString::fromLatin1(kTopobaseLibrary)}}) {
        // The empty name addresses the key's default value. A failure stops the loop with the key
        // and error number, and values written before it stay; a repeated call writes all five
        // again.
        const long rc = reg::setString(reg::Root::ClassesRoot, key, QString(), value);
        if (rc != reg::kSuccess)
            return platform::Status::failure(
                QStringLiteral("HKEY_CLASSES_ROOT\\%1 konnte nicht geschrieben werden (Fehler %2).")
                    .arg(key, QString::number(rc)));
    }
    return {};
}

}  // namespace marovelion
