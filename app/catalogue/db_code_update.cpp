#include "app/catalogue/db_code_update.h"

#include "app/catalogue/catalogue_record.h"
#include "platform/fs/file_ops.h"

namespace marovelion {

namespace {

platform::xbase::OpenOptions sharedWithOrders() {
    platform::xbase::OpenOptions options;
    options.requiredOrders = dbCodeUpdate::orders();
    return options;
}

}  // namespace

// What the opening found before the table was opened, and whom it tells.
struct dbCodeUpdate::Opening {
    QString path;
    QString shown;
    Log log;
    bool buildsIndex = false;

    Opening(const QString& directory, const Log& l, const QString& shownDirectory)
        : path(directory + QStringLiteral("KV_CODE")),
          shown(shownDirectory.isEmpty() ? directory : shownDirectory),
          log(l) {
        // A table that is not there is no news.
        if (!log || !platform::fs::exists(path + QStringLiteral(".DBF"))) {
            log = {};
            return;
        }
        buildsIndex = !platform::fs::exists(path + QStringLiteral(".CDX"));
        log(buildsIndex ? QStringLiteral("Erstelle ") + shown + QStringLiteral("KV_CODE.CDX")
                        : shown + QStringLiteral("KV_CODE.CDX vorhanden!"));
    }
};

std::vector<platform::xbase::OrderDefinition> dbCodeUpdate::orders() {
    return {{QStringLiteral("CODE_MRV"), QStringLiteral("UPPER(CODE_MRV)"), {}, false, false},
            {QStringLiteral("CODE_14"), QStringLiteral("UPPER(CODE_14)"), {}, false, false}};
}

dbCodeUpdate::dbCodeUpdate(const QString& directory, const Log& log, const QString& shownDirectory)
    : dbCodeUpdate(Opening(directory, log, shownDirectory)) {}

dbCodeUpdate::dbCodeUpdate(const Opening& opening)
    : MyServer(opening.path, sharedWithOrders(), QStringLiteral("DBFCDX")) {
    if (opening.log && opening.buildsIndex) {
        const QStringList tags = Used() ? table()->orderNames() : QStringList();
        for (const platform::xbase::OrderDefinition& order : orders())
            opening.log(QStringLiteral("KV_CODE.CDX - ") + order.name +
                        (tags.contains(order.name, Qt::CaseInsensitive) ? QStringLiteral(" ok")
                                                                        : QStringLiteral(" fehlgeschlagen")));
    }
    if (!Used()) return;
    if (opening.log)
        opening.log(opening.shown + QStringLiteral("KV_CODE geöffnet, aktiver Index: ") + ActiveKeyExpression());
    SetOrder(QStringLiteral("CODE_14"));
}

QString dbCodeUpdate::OldCode(const QString& code) {
    if (!Used() || !SetOrder(QStringLiteral("CODE_MRV"))) return {};
    if (!SeekExact(platform::xbase::Value(catalogue::lookupCode(code)))) return {};
    return FieldGetTrim("CODE_14");
}

QString dbCodeUpdate::ActiveKeyExpression() const {
    const std::optional<platform::xbase::OrderInfo> info = OrderInfo();
    return info ? info->keyExpression : QString();
}

}  // namespace marovelion
