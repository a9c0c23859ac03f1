#include "app/catalogue/catalogue.h"
#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/db_code_update.h"
#include "app/catalogue/db_obj_prof.h"

#include "app/core/startup/globals.h"
#include "lib/class_registry.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "tools/dbfbuild/table_builder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

using platform::xbase::Value;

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

TEST_F(CatalogueTables, TheProfileListHoldsStandardWithItsTable) {
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/OBJPROF.CDX")));
    dbObjProf profiles;
    ASSERT_TRUE(profiles.Used()) << profiles.ErrorText().toStdString();
    EXPECT_EQ(profiles.OrderName().toUpper(), QStringLiteral("NR"));
    ASSERT_TRUE(profiles.Locate([](MyServer& s) { return s.FieldGetTrim("PNAME") == u"Standard"; }));
    EXPECT_EQ(profiles.FieldGet("PNAME").textValue().size(), 40);
    const QString table = profiles.FieldGetTrim("DATEI");
    MyServer standard(table);
    ASSERT_TRUE(standard.Used());
    MyServer master(catalogue::kMasterTable);
    EXPECT_EQ(standard.RecCount(), master.RecCount());
    EXPECT_EQ(standard.DbStruct(), master.DbStruct());
    EXPECT_TRUE(standard.SetOrder(QStringLiteral("CODE_NR")));
    EXPECT_TRUE(standard.SetOrder(QStringLiteral("alt_code")));
}

TEST_F(CatalogueTables, TheCurrentProfileNamesItsTable) {
    {
        dbObjProf profiles;
        ASSERT_TRUE(profiles.Used());
        const std::pair<const char*, const char*> added[] = {
            {"Planung", "KVNT0007"}, {"Plan", "KVNT0008"}, {"Ufer", "KVNT0009"}};
        int nr = 10;
        for (const auto& [name, table] : added) {
            ASSERT_TRUE(profiles.Append());
            profiles.FieldPut("NR", Value(nr++));
            profiles.FieldPut("PNAME", QString::fromLatin1(name));
            profiles.FieldPut("DATEI", QString::fromLatin1(table));
            ASSERT_TRUE(profiles.SaveRecord());
        }
        profiles.Close();
    }
    struct Case {
        const char* registry;
        const char* ini;  // the settings file's [System] section
        const char* table;
    };
    const Case cases[] = {
        {"Ufer", "", "KVNT0009"},
        {"Plan", "", "KVNT0008"},     // the whole name: "Planung" comes first but is another profile
        {"Pla", "", "KVNT0000"},      // no profile has that name
        {" ufer  ", "", "KVNT0009"},  // trimmed and through the engine's upper case
        {"", "", "KVNT0000"},
        {"Wald", "", "KVNT0000"},
        {"Ufer", "ACADVersion=15\r\nProfil=Planung\r\n", "KVNT0007"},
        {"Ufer", "ACADVersion=15\r\n", "KVNT0000"},
        {"Ufer", "ACADVersion=16\r\nProfil=Planung\r\n", "KVNT0009"},
    };
    Class_HKCU hkcu;
    for (const Case& c : cases) {
        ASSERT_EQ(hkcu.WriteString(kRegistryRoot, QStringLiteral("CurrentProfile"), QString::fromLatin1(c.registry)),
                  0);
        ASSERT_TRUE(testing_env::writeFile(dir_ + u'/' + kSettingsFileName, QByteArray("[System]\r\n") + c.ini));
        EXPECT_EQ(GetCurrentProfile(), QString::fromLatin1(c.table)) << c.registry << " / " << c.ini;
    }
    // Without a profile list there is no current table.
    for (const char* ext : {".DBF", ".CDX", ".FPT"})
        QFile::remove(dir_ + QStringLiteral("/OBJPROF") + QString::fromLatin1(ext));
    EXPECT_EQ(GetCurrentProfile(), QString());
}

TEST(CatalogueCode, HeadingsFollowTheCodeGrammar) {
    struct Case { const char* code; bool group; bool sub; };
    const Case cases[] = {{"01000", true, false}, {"01100", false, true}, {"01110", false, false},
                          {"100", false, false},  {"15000", true, false}, {"010000", false, false},
                          {"02001", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue::isGroupHeading(QString::fromLatin1(c.code)), c.group) << c.code;
        EXPECT_EQ(catalogue::isSubHeading(QString::fromLatin1(c.code)), c.sub) << c.code;
    }
}

TEST(CatalogueCode, OrdersDependOnAltCode) {
    platform::xbase::Structure withAlt{{"CODE_NR", 'C', 10, 0}, {"ALT_CODE", 'C', 10, 0}};
    platform::xbase::Structure without{{"CODE_NR", 'C', 10, 0}};
    ASSERT_EQ(catalogue::catalogueOrders(withAlt).size(), 2u);
    EXPECT_EQ(catalogue::catalogueOrders(withAlt)[1].keyExpression, QStringLiteral("upper(ALT_CODE)"));
    EXPECT_EQ(catalogue::catalogueOrders(without).size(), 1u);
}

}  // namespace
