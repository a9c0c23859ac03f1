#include "topobase/tb_display_model.h"

#include "platform/fs/path_map.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <QDebug>
#include <QFileInfo>

namespace marovelion {

namespace {

QString native(const QString& windowsPath) { return platform::fs::nativePath(windowsPath).valueOr(windowsPath); }

void debugOutput(const QString& text) { qDebug().noquote() << text; }

QString prepareTBDM(const QString& workDirectory) {
    const QString dbf = dbTBDM::fileName(workDirectory);
    if (!QFileInfo::exists(native(dbf))) dbTBDM::CreateDBF(workDirectory);
    return workDirectory + QStringLiteral("tbdm");
}

// Opened shared; the tag a table relies on is built on open when its index lacks it.
platform::xbase::OpenOptions sharedWithOrder(const QString& name, const QString& keyExpression) {
    platform::xbase::OpenOptions options;
    options.requiredOrders = {{name, keyExpression, {}, false, false}};
    return options;
}

// TBDSPLP, shared, with its tag.
class dbTBDSPLP : public MyServer {
public:
    explicit dbTBDSPLP(const QString& file)
        : MyServer(file,
                   sharedWithOrder(QStringLiteral("TBDSPLP"), QStringLiteral("STR(MODEL_ID)+UPPER(FEATURECLS)"))) {}
};

}  // namespace

QString dbTBDM::fileName(const QString& workDirectory) { return workDirectory + QStringLiteral("TBDM.DBF"); }

dbTBDM::dbTBDM(const QString& workDirectory)
    : MyServer(prepareTBDM(workDirectory),
               sharedWithOrder(QStringLiteral("TBDM"), QStringLiteral("UPPER(TB_USER)+UPPER(MODEL_NAME)"))) {}

void dbTBDM::CreateDBF(const QString& workDirectory) {
    // A table that could not be made fails to open just after, which says why.
    (void)platform::xbase::Table::create(native(fileName(workDirectory)),
                                         {{QStringLiteral("MODEL_ID"), 'N', 4, 0},
                                          {QStringLiteral("MODEL_NAME"), 'C', kNameWidth, 0},
                                          {QStringLiteral("TB_USER"), 'C', kNameWidth, 0}});
}

bool dbTBDM::seekModel(const QString& user, const QString& modelName) {
    const QString key = platform::xbase::Upper(platform::xbase::PadR(user, kNameWidth)) +
                        platform::xbase::Upper(platform::xbase::PadR(modelName, kNameWidth));
    return Seek(platform::xbase::Value(key)) && Found();
}

QString tbdsplpKey(qint64 modelId, const QString& featureClass) {
    return platform::xbase::Str(platform::xbase::Value(modelId), 5, 0) + platform::xbase::Upper(featureClass);
}

std::unique_ptr<MyServer> recreateTBDSPLP(const QString& workDirectory) {
    const QString dbf = workDirectory + QStringLiteral("TBDSPLP.DBF");
    // Another workstation's dialog on this work directory may hold the table: it is not erased
    // under it, and this dialog then works in the same table (its rows carry their model). The
    // old table goes only by its replacement, which takes it alone first, as an exclusive open
    // would, in every process, and takes its index with it; an unlink would pull the file from
    // under the other process, which would go on writing where no dialog reads.
    const platform::Status made = platform::xbase::Table::create(
        native(dbf), {{QStringLiteral("FEATURECLS"), 'C', 100, 0}, {QStringLiteral("MODEL_ID"), 'N', 5, 0}},
        platform::xbase::Table::CreateMode::Replace);
    if (!made) {
        if (QFileInfo::exists(native(dbf))) debugOutput(QStringLiteral("Couldn't erase ") + dbf);
        if (!made.is(platform::ErrorKind::HeldElsewhere)) debugOutput(QStringLiteral("Fehler beim Erzeugen"));
    }
    auto table = std::make_unique<dbTBDSPLP>(dbf);
    if (!table->Used()) debugOutput(QStringLiteral("Fehler beim Indizieren"));
    return table;
}

}  // namespace marovelion
