/*
 * Opens the profile list through the base class, naming both tags as required orders so that the
 * open can restore them. Field layout and tag expressions are static and need no open table.
 */
#include "app/catalogue/db_obj_prof.h"

#include "platform/xbase/functions.h"

namespace marovelion {

namespace {

platform::xbase::OpenOptions profileListOptions() {
    platform::xbase::OpenOptions options;
    options.requiredOrders = dbObjProf::orders();
    return options;
}

}  // namespace

// The stored name "Standard" padded to 40 characters and the input " standard" both become
// "STANDARD" and match. Testing `wanted` alone for blank suffices, since a blank stored name
// cannot equal a non-empty one.
bool sameProfileName(const QString& storedName, const QString& name) {
    const QString wanted = platform::xbase::Upper(name.trimmed());
    return !wanted.isEmpty() && platform::xbase::Upper(storedName.trimmed()) == wanted;
}

dbObjProf::dbObjProf() : dbObjProf(QStringLiteral("OBJPROF")) {}

dbObjProf::dbObjProf(const QString& file) : MyServer(file, profileListOptions()) {}

platform::xbase::Structure dbObjProf::structure() {
    return {{QStringLiteral("NR"), 'N', 4, 0},
            {QStringLiteral("PNAME"), 'C', 40, 0},
            {QStringLiteral("INFO"), 'M', 10, 0},
            {QStringLiteral("DATEI"), 'C', 12, 0}};
}

std::vector<platform::xbase::OrderDefinition> dbObjProf::orders() {
    return {{QStringLiteral("NR"), QStringLiteral("STR(NR)"), {}},
            {QStringLiteral("PNAME"), QStringLiteral("UPPER(PNAME)"), {}}};
}

}  // namespace marovelion
