// A whole balance schema written as the definition editor writes one; its failures leave no
// schema. The single rows are tested through the editor (wdta_fl_bil_def_test.cpp).
#include "app/balances/balance_schema_rows.h"

#include "app/balances/balance_tables.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/mvserver/db_auto_inc.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace marovelion;
using platform::xbase::Value;

namespace {

// The rows of FLBILDEF in record order as "schema|art|level|name|code|parent code|parent name".
QStringList elementRows() {
    QStringList rows;
    // Order 0 walks the rows as they were appended, not by a tag, so the expected lists check the
    // sequence of the writes as well as their values.
    dbFlBilDef t;
    (void)t.SetOrder(0);
    for (t.GoTop(); !t.EoF(); t.Skip())
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                    .arg(t.FieldGetTrim("BIL_NR"), t.FieldGetTrim("ART"), t.FieldGetTrim("EBENE"),
                         t.FieldGetTrim("NAME"), t.FieldGetTrim("CODE_NR"), t.FieldGetTrim("PARENTCODE"),
                         t.FieldGetTrim("PARENTNAME"));
    return rows;
}

// The rows of FLBIL as "number name".
QStringList schemaRows() {
    QStringList rows;
    dbFlBil t;
    for (t.GoTop(); !t.EoF(); t.Skip()) rows << t.FieldGetTrim("BIL_NR") + u' ' + t.FieldGetTrim("NAME");
    return rows;
}

// Gives each test a newly created data directory and an open counter whose number 1 is already
// used, so the first schema written gets 2 unless the test changes the counter.
class BalanceSchemaRows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create().ok());
        counter_ = std::make_unique<dbAutoInc>();
        ASSERT_TRUE(counter_->Used());
        // A number given before, to an earlier schema.
        ASSERT_EQ(counter_->NewID(QStringLiteral("BIL_NR")), 1);
    }

    // One root, two groups and three areas, so a whole write makes six rows of FLBILDEF. The
    // umlaut in the second group's name takes the upper-case parent key beyond ASCII: its area
    // must name GRÜN.
    static BalanceSchema plan(const QString& name = QStringLiteral("Plan")) {
        return {name,
                QStringLiteral("Summe"),
                {{QStringLiteral("Bauland"),
                  {{QStringLiteral("01110"), QStringLiteral("Kleinsiedlungsgebiete (WS)")},
                   {QStringLiteral("01120"), QStringLiteral("Reine Wohngebiete (WR)")}}},
                 {QStringLiteral("Grün"), {{QStringLiteral("09001"), QStringLiteral("Grünflächen")}}}}};
    }

    // Declared before counter_ so that it is destroyed after it: members go in reverse order, and
    // the counter lets go of its table while the directory fixture still stands.
    marovelion::testing::DataDirFixture data_;
    std::unique_ptr<dbAutoInc> counter_;
};

TEST_F(BalanceSchemaRows, AWholeSchemaIsWrittenAsTheEditorWritesItOnce) {
    const platform::Result<int> number = writeBalanceSchema(plan(), counter_.get());
    ASSERT_TRUE(number.ok()) << qPrintable(number.message());
    EXPECT_EQ(*number, 2);
    EXPECT_EQ(schemaRows(), QStringList{QStringLiteral("2 Plan")});
    const QStringList written = elementRows();
    // The root comes first, then each group directly followed by its areas. In the third row, 2 is
    // the schema, 1 marks an area and 2 is its level; BAULAND is the group's name in upper case,
    // which ties the area to its group.
    EXPECT_EQ(written, (QStringList{QStringLiteral("2|0|1|Summe|||ROOT"), QStringLiteral("2|0|2|Bauland|||SUMME"),
                                    QStringLiteral("2|1|2|01110 Kleinsiedlungsgebiete (WS)|01110|GRUP|BAULAND"),
                                    QStringLiteral("2|1|2|01120 Reine Wohngebiete (WR)|01120|GRUP|BAULAND"),
                                    QStringLiteral("2|0|2|Grün|||SUMME"),
                                    QStringLiteral("2|1|2|09001 Grünflächen|09001|GRUP|GRÜN")}));

    // Its name in any case: the schema stands as it is, and no number is taken.
    const platform::Result<int> again = writeBalanceSchema(plan(QStringLiteral("PLAN")), counter_.get());
    ASSERT_TRUE(again.ok()) << qPrintable(again.message());
    EXPECT_EQ(*again, 2);
    EXPECT_EQ(schemaRows(), QStringList{QStringLiteral("2 Plan")});
    EXPECT_EQ(elementRows(), written);
    // SetUp took 1 and the first write 2, so 3 here proves that the second write returned on the
    // held name before it asked for a number.
    EXPECT_EQ(counter_->NewID(QStringLiteral("BIL_NR")), 3);
}

// A schema that cannot be written whole leaves no schema row; what elements it wrote belong to
// a number no schema has.
TEST_F(BalanceSchemaRows, ASchemaThatCannotBeWrittenWholeLeavesNoSchema) {
    // The four variants change only the second group. The first three are caught by the name
    // check, which runs before a table is opened; Bauland, BAULAND and Bauland with a leading
    // blank all compare as BAULAND.
    BalanceSchema twice = plan();
    twice.groups[1].name = QStringLiteral("BAULAND");
    BalanceSchema twiceWithBlanks = plan();
    twiceWithBlanks.groups[1].name = QStringLiteral(" Bauland");
    BalanceSchema blank = plan();
    blank.groups[1].name = QStringLiteral("   ");
    BalanceSchema tooLong = plan();
    // One character more than the field NAME holds. This is found only when the group itself is
    // appended, after earlier rows are committed, so it is tried apart from the cases that must
    // leave no rows.
    tooLong.groups[1].name = QString(101, u'G');
    // A second object on the same counter table. COUNTER holds the number to be given next, so
    // 1000 is the first value that newSchemaNumber refuses as too long for the key.
    dbAutoInc full;
    ASSERT_TRUE(full.SeekExact(Value(QStringLiteral("BIL_NR"))));
    ASSERT_TRUE(full.FieldPut("COUNTER", Value::number(1000, 0)));
    ASSERT_TRUE(full.SaveRecord());
    dbAutoInc closed;
    closed.Close();
    const struct {
        const char* what;
        BalanceSchema schema;
        dbAutoInc* counter;
        const char* reason;
    } cases[] = {
        {"a group named twice", twice, counter_.get(),
         "Der Name \"BAULAND\" ist in diesem Flächenbilanzschema schon vergeben!"},
        {"a group named twice, once with a leading blank", twiceWithBlanks, counter_.get(),
         "Der Name \" Bauland\" ist in diesem Flächenbilanzschema schon vergeben!"},
        {"a group named with blanks only", blank, counter_.get(),
         "Bitte geben Sie einen Namen für die Gruppe ein!\r\nEin Name aus Leerzeichen kann nicht übernommen werden."},
        {"no counter", plan(), nullptr, "Ich kann keine neue Nummer für das Flächenbilanzschema vergeben."},
        {"a closed counter", plan(), &closed, "Ich kann keine neue Nummer für das Flächenbilanzschema vergeben."},
        {"a number the keys cannot hold", plan(), &full,
         "Die Nummer 1000 passt nicht in den Schlüssel der Flächenbilanzschemata (höchstens 3 Stellen).\r\n"
         "Ich kann kein neues Flächenbilanzschema anlegen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::Result<int> number = writeBalanceSchema(c.schema, c.counter);
        EXPECT_FALSE(number.ok());
        EXPECT_EQ(number.message(), QString::fromUtf8(c.reason));
        // Both tables stay empty because each refusal in the list comes before the first append:
        // the names are checked first, and the number is asked for before the root is written.
        EXPECT_EQ(schemaRows(), QStringList());
        EXPECT_EQ(elementRows(), QStringList());
    }

    // The row is set back to a number that fits, or the next write would end at the 999 limit and
    // never reach the long name.
    ASSERT_TRUE(full.SeekExact(Value(QStringLiteral("BIL_NR"))));
    ASSERT_TRUE(full.FieldPut("COUNTER", Value::number(5, 0)));
    ASSERT_TRUE(full.SaveRecord());
    const platform::Result<int> cut = writeBalanceSchema(tooLong, counter_.get());
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.message().contains(QStringLiteral("länger als 100 Zeichen"))) << qPrintable(cut.message());
    EXPECT_EQ(schemaRows(), QStringList());
    QStringList orphans = elementRows();
    for (QString& row : orphans) row = row.section(u'|', 0, 0);
    // Four rows were committed under 5 before the long group was refused. They stay, and as 5 is
    // not given again, the mended schema gets 6 and does not take them into its tree.
    EXPECT_EQ(orphans, (QStringList{"5", "5", "5", "5"})) << "the root, Bauland and its two areas";
    // Mended, it is written under a new number.
    const platform::Result<int> mended = writeBalanceSchema(plan(), counter_.get());
    ASSERT_TRUE(mended.ok()) << qPrintable(mended.message());
    EXPECT_EQ(schemaRows(), QStringList{QStringLiteral("6 Plan")});
}

// A counter table that was lost, or put back from an older copy, does not give a second schema
// the number of the first: that one's tree would show under it, and deleting either would
// delete the other's elements.
TEST_F(BalanceSchemaRows, ALostOrOlderCounterGivesNoNumberASchemaHolds) {
    const platform::Result<int> first = writeBalanceSchema(plan(), counter_.get());
    ASSERT_TRUE(first.ok()) << qPrintable(first.message());
    const struct {
        const char* what;
        bool lost;
    } cases[] = {{"an older copy put back", false}, {"the table lost", true}};
    int highest = *first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lost) {
            // The counter object goes first so that its table is closed when the files are
            // removed; the index goes with the table, so the new counter starts from neither.
            counter_.reset();
            ASSERT_TRUE(QFile::remove(QStringLiteral("AUTOINC.DBF")));
            ASSERT_TRUE(QFile::remove(QStringLiteral("AUTOINC.CDX")));
            counter_ = std::make_unique<dbAutoInc>();
            ASSERT_TRUE(counter_->Used()) << qPrintable(counter_->ErrorText());
        } else {
            ASSERT_TRUE(marovelion::testing::putCounterBack(*counter_, QStringLiteral("BIL_NR"), 2).ok());
        }
        // Each case needs a name of its own, Zweiter 0 and Zweiter 1: a name already held would be
        // answered with its old number and the counter would not be asked.
        const platform::Result<int> next =
            writeBalanceSchema(plan(QStringLiteral("Zweiter %1").arg(int(c.lost))), counter_.get());
        ASSERT_TRUE(next.ok()) << qPrintable(next.message());
        EXPECT_EQ(*next, highest + 1);
        highest = *next;
    }
    EXPECT_EQ(schemaRows(),
              (QStringList{QStringLiteral("2 Plan"), QStringLiteral("3 Zweiter 0"), QStringLiteral("4 Zweiter 1")}));
    EXPECT_EQ(elementRows().filter(QStringLiteral("|ROOT")),
              (QStringList{QStringLiteral("2|0|1|Summe|||ROOT"), QStringLiteral("3|0|1|Summe|||ROOT"),
                           QStringLiteral("4|0|1|Summe|||ROOT")}));
}

// A schema table that cannot be read gives no number, with the reason.
TEST_F(BalanceSchemaRows, AnUnreadableSchemaTableGivesNoNumber) {
    {
        QFile broken(QStringLiteral("FLBIL.DBF"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("keine Tabelle");
    }
    // Called directly because writeBalanceSchema opens FLBIL first and would fail there, with the
    // table's error alone and without asking for a number.
    const platform::Result<int> number = newSchemaNumber(counter_.get());
    EXPECT_FALSE(number.ok());
    EXPECT_TRUE(
        number.message().startsWith(QStringLiteral("Ich kann keine neue Nummer für das Flächenbilanzschema "
                                                   "vergeben.\r\nDie Tabelle")))
        << qPrintable(number.message());
    EXPECT_TRUE(number.message().contains(QStringLiteral("kann nicht gelesen werden"))) << qPrintable(number.message());
    // No number was used up: the next schema gets the one after the number given before.
    ASSERT_TRUE(QFile::remove(QStringLiteral("FLBIL.DBF")));
    EXPECT_EQ(counter_->NewID(QStringLiteral("BIL_NR")), 2);
}

}  // namespace
