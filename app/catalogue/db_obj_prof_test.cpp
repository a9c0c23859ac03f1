// The profile list OBJPROF and the catalogue table of its standard profile.
#include "app/catalogue/db_obj_prof.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/catalogue_tables_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace marovelion;
using namespace marovelion::catalogue_testing;

namespace {

TEST_F(CatalogueTables, TheProfileListHoldsStandardWithItsTable) {
    // With the index gone before the open, the order NR checked below can only come from the
    // rebuild that the required orders ask for.
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/OBJPROF.CDX")));
    dbObjProf profiles;
    ASSERT_TRUE(profiles.Used()) << profiles.ErrorText().toStdString();
    EXPECT_EQ(profiles.OrderName().toUpper(), QStringLiteral("NR"));
    ASSERT_TRUE(profiles.Locate([](MyServer& s) { return s.FieldGetTrim("PNAME") == u"Standard"; }));
    // FieldGet keeps the padding: "Standard" has 8 characters, so 32 blanks follow. The search
    // above uses FieldGetTrim for that reason.
    EXPECT_EQ(profiles.FieldGet("PNAME").textValue().size(), 40);
    const QString table = profiles.FieldGetTrim("DATEI");
    MyServer standard(table);
    ASSERT_TRUE(standard.Used());
    MyServer master(catalogue::kMasterTable);
    EXPECT_EQ(standard.RecCount(), master.RecCount());
    EXPECT_EQ(standard.DbStruct(), master.DbStruct());
    // This is a plain MyServer, so no CheckIndex has run on it: both tags have to be in the
    // table's index already.
    EXPECT_TRUE(standard.SetOrder(QStringLiteral("CODE_NR")));
    EXPECT_TRUE(standard.SetOrder(QStringLiteral("alt_code")));
}

}  // namespace
