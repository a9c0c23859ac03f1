/*
 * Opens each lookup table through MyServer with a single required order, built by keyedOn() from
 * the table's own key field.
 */
#include "app/core/application/lookup_tables.h"

namespace marovelion {

namespace {

platform::xbase::OpenOptions keyedOn(const char* field) {
    platform::xbase::OpenOptions options;
    const QString name = QLatin1String(field);
    // For ARCINFO this asks for a tag ARCINFO with the key UPPER(ARCINFO).
    options.requiredOrders.push_back({name, QStringLiteral("UPPER(") + name + u')', {}, false, false});
    return options;
}

}  // namespace

dbNutzZuOrd::dbNutzZuOrd() : MyServer(QLatin1String(kFile), keyedOn(kKeyField)) {}
dbStadtbau::dbStadtbau() : MyServer(QLatin1String(kFile), keyedOn(kKeyField)) {}
dbVDKS::dbVDKS() : MyServer(QLatin1String(kFile), keyedOn(kKeyField)) {}

}  // namespace marovelion
