/*
 * Checks the text sent to AutoCAD for a designation, both from records in a real table and from
 * values filled in by hand. The shared cases are written to a fresh table, sought by code and
 * turned into a command, so reading the fields and building the text are tested together. Trimming
 * and a table without the own-function fields are covered separately. All results go through one
 * helper that also knows the refusals.
 */
#include "app/catalogue/designation_draw_command.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/designation_draw_command_test_cases.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

using namespace marovelion;
using marovelion::testing::kDrawCommandCases;

namespace {

// A null `expected` stands for a refusal, which must carry a reason. ASSERT leaves only this
// helper, but that is enough to keep `*sent` from being read on a failure.
void expectSent(const platform::Result<QString>& sent, const char* expected) {
    if (expected) {
        ASSERT_TRUE(sent.ok()) << qPrintable(sent.message());
        EXPECT_EQ(*sent, QString::fromUtf8(expected));
    } else {
        EXPECT_FALSE(sent.ok()) << qPrintable(*sent);
        EXPECT_FALSE(sent.message().isEmpty());
    }
}

TEST(DesignationDrawCommand, EveryKindAndEveryCodeReachesAutoCadAsData) {
    const QString dir = testing_env::freshDir(QStringLiteral("DBK"));
    ASSERT_TRUE(marovelion::testing::writeDrawCommandCases(dir).ok());
    dbObjVerw table(platform::fs::windowsPath(dir + QStringLiteral("/KVNT0000.DBF")));
    ASSERT_TRUE(table.Used()) << qPrintable(table.ErrorText());
    for (const auto& c : kDrawCommandCases) {
        SCOPED_TRACE(c.code);
        // Finding the row relies on the codes being unique.
        ASSERT_TRUE(table.SeekCode(QString::fromUtf8(c.code)));
        expectSent(designationDrawCommand(table), c.sent);
    }
}

TEST(DesignationDrawCommand, TheCodeAndTheFunctionAreTrimmedAndATableWithoutOwnFunctionsUsesTheKind) {
    expectSent(
        designationDrawCommand(DesignationDrawing{QStringLiteral("  02010 "), 3, true, QStringLiteral(" C:ZEICHNE ")}),
        "(C:ZEICHNE \"02010\") ");
    // The same kind without an own function: now kind 3 decides, where the function won before.
    expectSent(designationDrawCommand(DesignationDrawing{QStringLiteral(" 02010  "), 3, false, QString()}),
               "kv-punkt 02010 ");
    // A table that lacks OBJBEF and BEFEHL: the kind's command word, and no error left behind.
    const QString dir = testing_env::freshDir(QStringLiteral("DBK"));
    ASSERT_TRUE(dbfbuild::buildFromText(QStringLiteral("TABLE KVNT0000\nFIELD CODE_NR C 10\nFIELD FLAECHE N 1\n"
                                                       "TAG CODE_NR UPPER(CODE_NR)\nCOLUMNS CODE_NR|FLAECHE\nROWS\n"
                                                       "01110|1\n"),
                                        dir)
                    .ok());
    dbObjVerw table(platform::fs::windowsPath(dir + QStringLiteral("/KVNT0000.DBF")));
    ASSERT_TRUE(table.Used()) << qPrintable(table.ErrorText());
    const DesignationDrawing d = designationDrawing(table);
    EXPECT_FALSE(d.ownFunction);
    expectSent(designationDrawCommand(table), "kv-fläche 01110 ");
    // Asking for a missing field's value directly could leave an error on the table; its position
    // is looked up first.
    EXPECT_TRUE(table.ErrorText().isEmpty()) << qPrintable(table.ErrorText());
}

}  // namespace
