#include "server/kvfs_code_table.h"

#include "platform/fs/file_ops.h"
#include "server/kvfsserv.h"

namespace marovelion {

DBCODEUPDATE::DBCODEUPDATE(KVFSSERV& owner) : MyServer(prepare(owner), true, false, QStringLiteral("DBFCDX")) {
    if (!Used())
        return;
    owner.LOGGING(owner.workDir() + QStringLiteral("KV_CODE geöffnet, aktiver Index: ") + activeKeyExpression());
    SetOrder(QStringLiteral("CODE_14"));
}

QString DBCODEUPDATE::prepare(KVFSSERV& owner) {
    const QString base = owner.fileDir() + QStringLiteral("KV_CODE");
    const QString logged = owner.workDir() + QStringLiteral("KV_CODE");
    // A name that cannot be opened: the object is made without a table and nothing is said.
    if (!platform::fs::exists(base + QStringLiteral(".DBF")))
        return base + QStringLiteral(".DBF");
    if (platform::fs::exists(base + QStringLiteral(".CDX"))) {
        owner.LOGGING(logged + QStringLiteral(".CDX vorhanden!"));
        return base;
    }
    owner.LOGGING(QStringLiteral("Erstelle ") + logged + QStringLiteral(".CDX"));
    MyServer exclusive(base, false, false, QStringLiteral("DBFCDX"));
    const bool open = exclusive.Used();
    const bool mrv = open && exclusive.CreateOrder(QStringLiteral("CODE_MRV"), base, QStringLiteral("UPPER(CODE_MRV)"));
    owner.LOGGING(mrv ? QStringLiteral("KV_CODE.CDX - CODE_MRV ok") : QStringLiteral("KV_CODE.CDX - CODE_MRV fehlgeschlagen"));
    const bool old = open && exclusive.CreateOrder(QStringLiteral("CODE_14"), base, QStringLiteral("UPPER(CODE_14)"));
    owner.LOGGING(old ? QStringLiteral("KV_CODE.CDX - CODE_14 ok") : QStringLiteral("KV_CODE.CDX - CODE_14 fehlgeschlagen"));
    exclusive.Close();
    return base;
}

QString DBCODEUPDATE::activeKeyExpression() const {
    const std::optional<platform::xbase::OrderInfo> info = OrderInfo();
    return info ? info->keyExpression : QString();
}

}  // namespace marovelion
