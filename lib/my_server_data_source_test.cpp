/*
 * Tests the adapter against a real table file, comparing what goes in through MyServerDataSource
 * with what the MyServer beneath it holds. The fixture writes a fresh table with two records for
 * each test, and each test opens it with its own server and adapter. Values are tried in both
 * directions, typed texts are asked about and then put, and a recording client shows which
 * notifications arrive.
 */
#include "lib/my_server_data_source.h"

#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDate>

#include <vector>

using platform::xbase::Table;
using platform::xbase::Value;

namespace {

class Client : public platform::gui::DataClient {
public:
    // Keeps the codes in order of arrival, so a missing, doubled or swapped notification shows up
    // in the comparison.
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class MyServerDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = testing_env::scratchDir() + QStringLiteral("/ADRESSE.DBF");
        // The order of the fields fixes the positions used below: NAME is 1, BETRAG 2, AM 3 and
        // AKTIV 4.
        ASSERT_TRUE(
            Table::create(path, {{"NAME", 'C', 12, 0}, {"BETRAG", 'N', 9, 2}, {"AM", 'D', 8, 0}, {"AKTIV", 'L', 1, 0}})
                .ok());
        // This server is local to SetUp() and gone before the test body opens the file again.
        MyServer s(path);
        ASSERT_TRUE(s.Append() && s.FieldPut("NAME", Value("Erster")) && s.SaveRecord());
        ASSERT_TRUE(s.Append() && s.FieldPut("NAME", Value("Zweiter")) && s.SaveRecord());
    }
    QString path;
};

TEST_F(MyServerDataSourceTest, FieldsCrossAsVariantsConvertedToTheFieldType) {
    MyServer server(path);
    MyServerDataSource source(server);
    EXPECT_EQ(source.FCount(), 4);
    // The name is found without regard to case.
    EXPECT_EQ(source.FieldPos(QStringLiteral("betrag")), 2);
    EXPECT_EQ(source.FieldNames(), (QStringList{"NAME", "BETRAG", "AM", "AKTIV"}));
    EXPECT_EQ(source.FieldGetByName(QStringLiteral("NAME")).toString().trimmed(), QStringLiteral("Erster"));
    struct Case {
        int pos;
        QVariant in;
        Value stored;
    } cases[] = {
        {1, QStringLiteral("Neu"), Value("Neu")},
        {2, QStringLiteral("12.5"), Value::number(12.5, 2)},
        {2, 7, Value::number(7, 2)},
        {3, QStringLiteral("24.12.2026"), Value(QDate(2026, 12, 24))},
        {3, QDate(2025, 1, 2), Value(QDate(2025, 1, 2))},
        {3, QString(), Value::emptyDate()},
        {4, true, Value(true)},
    };
    // All rows write to the same record, so a later row replaces an earlier one: the last date put
    // is the empty one, which the check after saving expects.
    for (const Case& c : cases) {
        EXPECT_TRUE(source.FieldPut(c.pos, c.in)) << c.pos << " " << c.in.toString().toStdString();
        EXPECT_EQ(server.FieldGet(c.pos), c.stored) << c.pos;
    }
    // Refused in the conversion, so the empty date stays; position 9 is beyond the four fields and
    // is refused as well.
    EXPECT_FALSE(source.FieldPut(3, QStringLiteral("kein Datum")));
    EXPECT_FALSE(source.FieldPut(9, QStringLiteral("x")));
    EXPECT_TRUE(source.SaveRecord());
    EXPECT_EQ(source.FieldGet(3).toDate(), QDate());
    EXPECT_EQ(source.FieldGet(4).toBool(), true);
}

// What a bound control holds is read as the user typed it: a German decimal comma is the point;
// a text that is no number or date is refused with its reason, asked (FieldFits) and put alike,
// and the field keeps its value.
TEST_F(MyServerDataSourceTest, ATypedTextIsReadAsMeantOrRefusedWithTheOldValueKept) {
    MyServer server(path);
    MyServerDataSource source(server);
    // Real values to start with, so that the first rows have something to replace.
    ASSERT_TRUE(source.FieldPut(2, QStringLiteral("3.25")));
    ASSERT_TRUE(source.FieldPut(3, QStringLiteral("24.12.2026")));
    // The rows build on each other. After the empty text field 2 holds 0, and "abc", "2,4m" and
    // "1,234" must leave that 0 alone; likewise "2021-03-04" must leave 31.12.2020. For refused
    // rows `stored` is not compared.
    struct Case {
        int pos;
        const char* typed;
        bool taken;
        Value stored;
    } cases[] = {
        {2, "2,4", true, Value::number(2.4, 2)},
        {2, " 2,75 ", true, Value::number(2.75, 2)},
        {2, "", true, Value::number(0, 2)},
        {2, "abc", false, Value::number(0, 2)},
        {2, "2,4m", false, Value::number(0, 2)},
        {2, "1,234", false, Value::number(0, 2)},
        {3, "1.2.2027", true, Value(QDate(2027, 2, 1))},
        {3, "31.12.20", true, Value(QDate(2020, 12, 31))},
        {3, "2021-03-04", false, Value()},
        {3, "31.02.2021", false, Value()},
        {3, "", true, Value::emptyDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + " \"" + c.typed + "\"");
        // Read before the question is asked, so the later comparison would also notice a
        // FieldFits() that writes.
        const Value before = server.FieldGet(c.pos);
        const QString typed = QString::fromUtf8(c.typed);
        const platform::Status fits = source.FieldFits(c.pos, typed);
        EXPECT_EQ(fits.ok(), c.taken) << fits.message().toStdString();
        EXPECT_EQ(source.FieldPut(c.pos, typed), c.taken);
        if (c.taken) {
            EXPECT_EQ(server.FieldGet(c.pos), c.stored);
        } else {
            EXPECT_EQ(server.FieldGet(c.pos), before);
            EXPECT_TRUE(source.ErrorText().contains(QStringLiteral("\"%1\"").arg(typed.trimmed())))
                << source.ErrorText().toStdString();
            // Asking and putting must give the user the same words.
            EXPECT_EQ(source.ErrorText(), fits.message());
        }
    }
}

TEST_F(MyServerDataSourceTest, ClientsHearTheTableAndSuspensionReachesIt) {
    MyServer server(path);
    MyServerDataSource source(server);
    Client client;
    source.RegisterClient(&client);
    ASSERT_TRUE(server.GoBottom());  // a move made on the table itself
    ASSERT_TRUE(source.GoTop());
    // One code per move, whether it was made on the table or through the adapter; a move through
    // the adapter must not be reported twice.
    EXPECT_EQ(client.codes, (std::vector<int>{platform::gui::NOTIFYGOBOTTOM, platform::gui::NOTIFYGOTOP}));
    client.codes.clear();
    source.SuspendNotification();
    EXPECT_TRUE(server.NotificationSuspended());
    // Moves from record 1 to 2 without a word to the client. The part below relies on the table
    // standing on record 2.
    ASSERT_TRUE(server.Skip(1));
    source.Notify(platform::gui::NOTIFYCOMPLETION);
    EXPECT_TRUE(client.codes.empty());
    source.ResetNotification();
    EXPECT_FALSE(server.NotificationSuspended());
    // A window's Notify(10) re-reads the record another object changed.
    MyServer other(path);
    // A second object on the same file changes the record on which the first one stands.
    ASSERT_TRUE(other.GoTo(2) && other.FieldPut("NAME", Value("Geändert")) && other.SaveRecord());
    ASSERT_EQ(source.RecNo(), 2);
    source.Notify(platform::gui::NOTIFYFILECHANGE);
    // Passes only if the notification reached the table and made it read the record again; the
    // client hears the code as well.
    EXPECT_EQ(source.FieldGet(1).toString().trimmed(), QStringLiteral("Geändert"));
    EXPECT_EQ(client.codes, std::vector<int>{platform::gui::NOTIFYFILECHANGE});
    // The client is declared after the source and destroyed before it, so it signs off while both
    // exist.
    source.UnregisterClient(&client);
}

}  // namespace
