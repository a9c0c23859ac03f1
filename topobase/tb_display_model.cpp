#include "topobase/tb_display_model.h"

#include "app/core/startup/globals.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace kv_tb {

namespace {

QString native(const QString& windowsPath) { return platform::fs::nativePath(windowsPath).valueOr(windowsPath); }

void debugOutput(const QString& text) { qDebug().noquote() << text; }

QString prepareTBDM() {
    const QString dbf = marovelion::WorkDir() + QStringLiteral("TBDM.DBF");
    if (!QFileInfo::exists(native(dbf))) dbTBDM::CreateDBF();
    if (!QFileInfo::exists(native(marovelion::WorkDir() + QStringLiteral("TBDM.CDX")))) {
        MyServer table(marovelion::WorkDir() + QStringLiteral("TBDM"), false, false);
        if (table.Used()) table.CreateOrder(QStringLiteral("TBDM"), marovelion::WorkDir() + QStringLiteral("TBDM"),
                                            QStringLiteral("UPPER(TB_USER)+UPPER(MODEL_NAME)"));
        table.Close();
    }
    return marovelion::WorkDir() + QStringLiteral("tbdm");
}

}  // namespace

QString dbTBDM::fileName() { return marovelion::WorkDir() + QStringLiteral("TBDM.DBF"); }

dbTBDM::dbTBDM() : MyServer(prepareTBDM(), true, false) { SetOrder(QStringLiteral("TBDM")); }

void dbTBDM::CreateDBF() {
    (void)platform::xbase::Table::create(native(fileName()), {{QStringLiteral("MODEL_ID"), 'N', 4, 0},
                                                               {QStringLiteral("MODEL_NAME"), 'C', 100, 0},
                                                               {QStringLiteral("TB_USER"), 'C', 100, 0}});
}

bool dbTBDM::seekModel(const QString& user, const QString& modelName) {
    const QString key = platform::xbase::Upper(platform::xbase::PadR(user, 100)) + platform::xbase::Upper(platform::xbase::PadR(modelName, 100));
    return Seek(platform::xbase::Value(key)) && Found();
}

QString tbdsplpKey(qint64 modelId, const QString& featureClass) {
    return platform::xbase::Str(platform::xbase::Value(modelId), 5, 0) + platform::xbase::Upper(featureClass);
}

std::unique_ptr<MyServer> recreateTBDSPLP() {
    const QString dbf = marovelion::WorkDir() + QStringLiteral("TBDSPLP.DBF");
    const QString cdx = marovelion::WorkDir() + QStringLiteral("TBDSPLP.CDX");
    for (const QString& f : {dbf, cdx})
        if (QFileInfo::exists(native(f)) && !QFile::remove(native(f))) debugOutput(QStringLiteral("Couldn't erase ") + f);
    if (!platform::xbase::Table::create(native(dbf), {{QStringLiteral("FEATURECLS"), 'C', 100, 0}, {QStringLiteral("MODEL_ID"), 'N', 5, 0}}))
        debugOutput(QStringLiteral("Fehler beim Erzeugen"));
    {
        MyServer table(dbf, false, false);
        if (!table.Used() ||
            !table.CreateOrder(QStringLiteral("TBDSPLP"), QStringLiteral("TBDSPLP.CDX"), QStringLiteral("STR(MODEL_ID)+UPPER(FEATURECLS)")))
            debugOutput(QStringLiteral("Fehler beim Indizieren"));
        table.Close();
    }
    auto table = std::make_unique<MyServer>(dbf, true, false);
    table->SetOrder(QStringLiteral("TBDSPLP"));
    return table;
}

}  // namespace kv_tb
