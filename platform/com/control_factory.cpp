#include "platform/com/control_factory.h"

#include "platform/com/server_lookup.h"

#include <QHash>

#include <functional>

namespace platform::com {

namespace {

QHash<QString, ControlClass>& classes() {
    static QHash<QString, ControlClass> c;  // lower-cased ProgID -> class
    return c;
}

QString fileNameOf(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.section(QLatin1Char('/'), -1).toLower();
}

QString embeddingFailed(const QString& progId, const QString& why) {
    return QStringLiteral("Das Steuerelement „%1“ konnte nicht eingebettet werden (embedding failed): %2")
        .arg(progId, why);
}

// Applies `registration` to every class that `libraryFile` provides, up to the first failure.
Status forEachClassOf(const QString& libraryFile,
                      const std::function<Status(const ClassesRoot&, const ControlClass&)>& registration) {
    const QString file = fileNameOf(libraryFile);
    const ClassesRoot& hkcr = classesRoot();
    bool any = false;
    for (const ControlClass& c : std::as_const(classes())) {
        if (fileNameOf(c.library) != file) continue;
        any = true;
        if (Status s = registration(hkcr, c); !s) return s;
    }
    if (!any)
        return Status::failure(
            QStringLiteral("Die Bibliothek „%1“ enthält keine bekannten Steuerelemente.").arg(libraryFile));
    return {};
}

}  // namespace

void addControlClass(ControlClass controlClass) {
    const QString key = controlClass.progId.toLower();
    classes().insert(key, std::move(controlClass));
}

Result<EmbeddedControl> createControl(const QString& progId, QWidget* parent) {
    Result<QString> clsid = classIdOfProgId(progId);
    if (!clsid) return Result<EmbeddedControl>::failure(embeddingFailed(progId, QStringLiteral("nicht registriert")));
    auto it = classes().constFind(progId.trimmed().toLower());
    if (it == classes().constEnd() || !it->create)
        return Result<EmbeddedControl>::failure(
            embeddingFailed(progId, QStringLiteral("die Steuerelementbibliothek ist nicht vorhanden")));
    EmbeddedControl control = it->create(parent);
    if (!control.widget)
        return Result<EmbeddedControl>::failure(
            embeddingFailed(progId, QStringLiteral("das Steuerelement wurde nicht erzeugt")));
    return control;
}

Status registerControlLibrary(const QString& libraryFile) {
    return forEachClassOf(libraryFile, [&](const ClassesRoot& hkcr, const ControlClass& c) -> Status {
        const QString clsidKey = QStringLiteral("CLSID\\") + c.classId;
        for (const auto& [key, name, value] :
             {std::tuple{c.progId, QString(), c.description},
              std::tuple{c.progId + QStringLiteral("\\CLSID"), QString(), c.classId},
              std::tuple{clsidKey, QString(), c.description},
              std::tuple{clsidKey + QStringLiteral("\\ProgID"), QString(), c.progId},
              std::tuple{clsidKey + QStringLiteral("\\InprocServer32"), QString(), libraryFile}}) {
            if (Status s = hkcr.write(key, name, value); !s) return s;
        }
        return {};
    });
}

Status unregisterControlLibrary(const QString& libraryFile) {
    return forEachClassOf(libraryFile, [](const ClassesRoot& hkcr, const ControlClass& c) -> Status {
        if (Status s = hkcr.removeTree(c.progId); !s) return s;
        return hkcr.removeTree(QStringLiteral("CLSID\\") + c.classId);
    });
}

}  // namespace platform::com
