// Test helpers: the index consistency check run after every test that changes a table.
#pragma once

#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace mvserver_test {

// Walks the production index page by page and compares every tag with the records.
inline void expectIndexesConsistent(const QString& dbfPath) {
    const QFileInfo dbf(dbfPath);
    const QString cdx = dbf.absolutePath() + QLatin1Char('/') + dbf.completeBaseName() + QStringLiteral(".cdx");
    QString found;
    for (const QString& candidate : {cdx, cdx.left(cdx.size() - 3) + QStringLiteral("CDX")})
        if (QFileInfo::exists(candidate)) found = candidate;
    ASSERT_FALSE(found.isEmpty()) << "no index beside " << dbfPath.toStdString();
    {
        auto file = platform::xbase::CdxFile::open(found, true);
        ASSERT_TRUE(file.ok()) << file.message().toStdString();
        auto summary = platform::xbase::checkCdxFile(**file);
        EXPECT_TRUE(summary.ok()) << summary.message().toStdString();
    }
    auto table = platform::xbase::Table::open(dbfPath);
    ASSERT_TRUE(table.ok()) << table.message().toStdString();
    const platform::Status st = (*table)->verifyIndexes();
    EXPECT_TRUE(st.ok()) << st.message().toStdString();
}

}  // namespace mvserver_test
