#include "app/catalogue/db_code_update.h"

#include "app/catalogue/catalogue_record.h"
#include "platform/fs/file_ops.h"

namespace marovelion {

dbCodeUpdate::dbCodeUpdate() : MyServer(prepareIndex(), true, false, QStringLiteral("DBFCDX")) {
    if (Used())
        SetOrder(QStringLiteral("CODE_14"));
}

QString dbCodeUpdate::prepareIndex() {
    const QString name = QStringLiteral("KV_CODE");
    if (platform::fs::exists(name + QStringLiteral(".DBF")) && !platform::fs::exists(name + QStringLiteral(".CDX"))) {
        MyServer exclusive(name, false, false, QStringLiteral("DBFCDX"));
        if (exclusive.Used()) {
            exclusive.CreateOrder(QStringLiteral("CODE_MRV"), name, QStringLiteral("UPPER(CODE_MRV)"));
            exclusive.CreateOrder(QStringLiteral("CODE_14"), name, QStringLiteral("UPPER(CODE_14)"));
            exclusive.Close();
        }
    }
    return name;
}

QString dbCodeUpdate::OldCode(const QString& code) {
    if (!Used() || !SetOrder(QStringLiteral("CODE_MRV")))
        return {};
    if (!SeekExact(platform::xbase::Value(catalogue::lookupCode(code))))
        return {};
    return FieldGetTrim("CODE_14");
}

}  // namespace marovelion
