// The fixture of the tests of the catalogue's table classes: the shipped tables in a data
// directory of the case's own.
#pragma once

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "tools/dbfbuild/table_builder.h"

#include <gtest/gtest.h>

#include <QString>

namespace marovelion::catalogue_testing {

// A data directory holding the shipped tables built from their sources, made current.
class CatalogueTables : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_env::scratchDir() + QStringLiteral("/DBK");
        const QString src = testing_env::sourceDir() + QStringLiteral("/data/tables/");
        const platform::Status built = dbfbuild::buildFiles(
            {src + "KVNT.tbl", src + "KV_CODE.tbl", src + "OBJPROF.tbl", src + "KVNT0000.tbl"}, dir_);
        ASSERT_TRUE(built.ok()) << built.message().toStdString();
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir_)).ok());
    }
    QString dir_;
};

}  // namespace marovelion::catalogue_testing
