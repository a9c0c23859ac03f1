/*
 * Sorts a service text into a PostgreSQL connection or a GeoPackage file. The tests run in a fixed
 * order, URI, service name, file path, and the first match decides. As the path comes last, a file
 * name of letters, digits, _ and - alone is read as a service name.
 */
#include "topobase/tb_service.h"

#include "platform/fs/path_map.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace marovelion {

using platform::Result;

Result<StoreLocation> parseService(const QString& serviceText) {
    const QString service = serviceText.trimmed();
    StoreLocation loc;
    if (service.isEmpty()) return Result<StoreLocation>::failure(QStringLiteral("Kein Topobase-Dienst angegeben"));
    if (service.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        service.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        const QUrl url(service, QUrl::StrictMode);
        if (!url.isValid())
            return Result<StoreLocation>::failure(
                QStringLiteral("Der Topobase-Dienst %1 ist keine gültige Adresse").arg(service));
        loc.kind = StoreLocation::Kind::PostgreSql;
        loc.host = url.host();
        // -1 means that no port was given. The query entries are read later and so override host,
        // port and path.
        loc.port = url.port(-1);
        // Drops the leading slash: /plan gives plan.
        loc.database = url.path().mid(1);
        const QUrlQuery query(url);
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("host"))
                loc.host = value;
            else if (key == QLatin1String("port"))
                loc.port = value.toInt();
            else if (key == QLatin1String("dbname"))
                loc.database = value;
            else
                return Result<StoreLocation>::failure(
                    QStringLiteral("Der Topobase-Dienst enthält die unbekannte Angabe %1").arg(key));
        }
        return loc;
    }
    // A dot does not pass, so plan.gpkg goes on to the file branch.
    static const QRegularExpression serviceName(QStringLiteral(R"(^[A-Za-z0-9_-]+$)"));
    QString name = service;
    const bool explicitService = name.startsWith(QLatin1String("service="), Qt::CaseInsensitive);
    if (explicitService) name = name.mid(8);
    if (serviceName.match(name).hasMatch()) {
        loc.kind = StoreLocation::Kind::PostgreSql;
        loc.service = name;
        return loc;
    }
    // With the prefix a bad name fails here instead of being tried as a path.
    if (explicitService)
        return Result<StoreLocation>::failure(QStringLiteral("Der Dienstname %1 ist ungültig").arg(name));
    auto native = platform::fs::nativePath(service);
    if (auto failed = native.failure()) return *failed;
    loc.file = *native;
    return loc;
}

}  // namespace marovelion
