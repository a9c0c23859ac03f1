#include "app/projects/drawing_designation_tables.h"

#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/table.h"

namespace marovelion {

namespace {

using platform::xbase::OpenOptions;
using platform::xbase::Structure;

// Creates the table from `structure` when no file of that name exists; a file that another
// process created meanwhile is left alone (the open that follows sees it).
OpenOptions createIfMissing(const QString& file, const Structure& structure,
                            const platform::xbase::OrderDefinition& order) {
    if (!platform::fs::exists(file)) {
        if (auto path = platform::fs::nativePath(file); path.ok())
            // A table that could not be made fails to open just below, which says why.
            (void)platform::xbase::Table::create(*path, structure);
    }
    OpenOptions options;
    options.requiredOrders = {order};
    return options;
}

}  // namespace

dbZeichn::dbZeichn()
    : MyServer(QStringLiteral("ZEICHN"), createIfMissing(QStringLiteral("ZEICHN.DBF"), structure(), order())) {}

Structure dbZeichn::structure() {
    return {
        {QStringLiteral("P_NR"), 'N', 8, 0},    {QStringLiteral("Z_NAME"), 'C', 100, 0},
        {QStringLiteral("D_BEARB"), 'D', 8, 0}, {QStringLiteral("T_BEARB"), 'C', 8, 0},
        {QStringLiteral("ZINFO"), 'M', 10, 0},
    };
}

platform::xbase::OrderDefinition dbZeichn::order() {
    return {QStringLiteral("ZEICHN"), QStringLiteral("STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)"), {}, false, false};
}

dbFestsetz::dbFestsetz()
    : MyServer(QStringLiteral("KVNT"), createIfMissing(QStringLiteral("KVNT.DBF"), structure(), order())) {}

Structure dbFestsetz::structure() {
    return {
        {QStringLiteral("CODE_NR"), 'C', 10, 0},  {QStringLiteral("TYPUS"), 'C', 160, 0},
        {QStringLiteral("ALT_CODE"), 'C', 10, 0}, {QStringLiteral("USERMOD"), 'L', 1, 0},
        {QStringLiteral("FLAECHE"), 'N', 1, 0},   {QStringLiteral("WERT1"), 'N', 8, 2},
        {QStringLiteral("WERT2"), 'N', 8, 2},     {QStringLiteral("WERT3"), 'N', 8, 2},
    };
}

platform::xbase::OrderDefinition dbFestsetz::order() {
    return {QStringLiteral("CODE_NR"), QStringLiteral("UPPER(CODE_NR)"), {}, false, false};
}

}  // namespace marovelion
