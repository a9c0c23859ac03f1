// Test support: result tables of a drawing written as the project window's write request
// writes them (FLSERVER, a row per object, saved), in a scratch attribute-data directory.
// The data directory of a case (where the schema tables and the layouts lie) is a DataDirFixture
// (app/core/testing/data_dir_fixture.h).
#pragma once

#include "app/balances/balance_tables.h"
#include "app/balances/balances.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <QDir>

#include <gtest/gtest.h>

namespace marovelion::testing {

struct ResultRow {
    QString code;
    QString name;
    double value = 0;
    QString id;
    int lfdNum = 0;
    int wert1 = 0;
    QString typus = {};
    double anzahl = 0;
};

// A directory in Windows form ending in a backslash.
inline QString makeAttributeDirectory(const QString& name = QStringLiteral("Sach")) {
    const QString native = testing_env::scratchDir() + QLatin1Char('/') + name;
    QDir().mkpath(native);
    return platform::fs::windowsPath(native) + QLatin1Char('\\');
}

inline void writeResultTable(const QString& directory, const QString& type, const QString& drawing, int decimals,
                             const std::vector<ResultRow>& rows) {
    ASSERT_TRUE(createResultTable(drawing, QString::number(decimals), type, directory).ok());
    std::unique_ptr<MyServer> t = FLSERVER(directory + type + QLatin1Char('_') + drawing);
    ASSERT_TRUE(t);
    for (const ResultRow& r : rows) {
        ASSERT_TRUE(t->Append());
        using platform::xbase::Value;
        ASSERT_TRUE(t->FieldPut("CODE_NR", Value(r.code)));
        ASSERT_TRUE(t->FieldPut("BEZEICHN", Value(r.name)));
        ASSERT_TRUE(t->FieldPut("FLAECHE", Value::number(r.value, decimals)));
        ASSERT_TRUE(t->FieldPut("OBJ_ID", Value(r.id)));
        ASSERT_TRUE(t->FieldPut("LFD_NUM", Value(r.lfdNum)));
        ASSERT_TRUE(t->FieldPut("WERT1", Value(r.wert1)));
        ASSERT_TRUE(t->FieldPut("TYPUS", Value(r.typus)));
        ASSERT_TRUE(t->FieldPut("ANZAHL", Value::number(r.anzahl, 2)));
        ASSERT_TRUE(t->SaveRecord()) << t->ErrorText().toStdString();
    }
    ASSERT_TRUE(t->Commit());
}

}  // namespace marovelion::testing
