// The code conversion table KV_CODE: its index made again when it is missing, and the old code
// of a code looked up whole.
#include "app/catalogue/db_code_update.h"

#include "app/catalogue/catalogue_tables_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace marovelion;
using namespace marovelion::catalogue_testing;

namespace {

using platform::xbase::Value;

TEST_F(CatalogueTables, CodeTableRebuildsAMissingIndexAndFindsLowerCaseCodes) {
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KV_CODE.CDX")));
    dbCodeUpdate codes;
    ASSERT_TRUE(codes.Used()) << codes.ErrorText().toStdString();
    EXPECT_TRUE(QFile::exists(dir_ + QStringLiteral("/KV_CODE.CDX")));
    EXPECT_EQ(codes.OrderName().toUpper(), QStringLiteral("CODE_14"));
    ASSERT_TRUE(codes.SetOrder(QStringLiteral("CODE_MRV")));
    EXPECT_TRUE(codes.Seek(Value(QStringLiteral("01110"))));
    EXPECT_EQ(codes.FieldGetTrim("CODE_14"), QStringLiteral("1.1.1"));
    EXPECT_EQ(codes.OldCode(QStringLiteral(" 15013 ")), QStringLiteral("15.13"));
    EXPECT_TRUE(codes.SetOrder(QStringLiteral("CODE_14")));
    EXPECT_TRUE(codes.SeekExact(Value(QStringLiteral("15.13"))));
}

TEST_F(CatalogueTables, OldCodeIsAnExactLookUp) {
    dbCodeUpdate codes;
    ASSERT_TRUE(codes.Used());
    // "0111" begins "01110" and "01111"-like codes; it is no code of its own.
    EXPECT_EQ(codes.OldCode(QStringLiteral("0111")), QString());
    EXPECT_EQ(codes.OldCode(QStringLiteral("99999")), QString());
}

TEST_F(CatalogueTables, WithoutTheCodeTableTheObjectHasNoTable) {
    for (const char* ext : {".DBF", ".CDX"})
        ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/KV_CODE") + QString::fromLatin1(ext)));
    dbCodeUpdate codes;
    EXPECT_FALSE(codes.Used());
    EXPECT_EQ(codes.OldCode(QStringLiteral("01110")), QString());
    EXPECT_FALSE(QFile::exists(dir_ + QStringLiteral("/KV_CODE.CDX")));
}

}  // namespace
