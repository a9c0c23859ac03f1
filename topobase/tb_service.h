// The service text of the Topobase preferences ("TB-Dienst") and the store it names.
//
// A URI "postgresql://host:port/db?host=/socket/dir" (also "postgres://"), "service=NAME" or a
// bare libpq service name without a dot or a separator name a PostgreSQL connection; anything
// else is the file of a GeoPackage, as a path of this machine or in its Windows form (drive
// map).
#pragma once

#include "platform/base/result.h"

#include <QString>

namespace marovelion {

struct StoreLocation {
    enum class Kind { GeoPackage, PostgreSql };
    Kind kind = Kind::GeoPackage;
    QString file;  // GeoPackage: the path of this machine
    QString host;  // PostgreSQL: host name or socket directory ("" default)
    int port = -1;
    QString database;
    QString service;  // libpq service name
};

platform::Result<StoreLocation> parseService(const QString& service);

}  // namespace marovelion
