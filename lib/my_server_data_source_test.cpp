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
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class MyServerDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = testing_env::scratchDir() + QStringLiteral("/ADRESSE.DBF");
        ASSERT_TRUE(
            Table::create(path, {{"NAME", 'C', 12, 0}, {"BETRAG", 'N', 9, 2}, {"AM", 'D', 8, 0}, {"AKTIV", 'L', 1, 0}})
                .ok());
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
    EXPECT_EQ(source.FieldPos(QStringLiteral("betrag")), 2);
    EXPECT_EQ(source.FieldNames(), (QStringList{"NAME", "BETRAG", "AM", "AKTIV"}));
    EXPECT_EQ(source.FieldGetByName(QStringLiteral("NAME")).toString().trimmed(), QStringLiteral("Erster"));
    struct Case { int pos; QVariant in; Value stored; } cases[] = {
        {1, QStringLiteral("Neu"), Value("Neu")},
        {2, QStringLiteral("12.5"), Value::number(12.5, 2)},
        {2, 7, Value::number(7, 2)},
        {3, QStringLiteral("24.12.2026"), Value(QDate(2026, 12, 24))},
        {3, QDate(2025, 1, 2), Value(QDate(2025, 1, 2))},
        {3, QString(), Value::emptyDate()},
        {4, true, Value(true)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(source.FieldPut(c.pos, c.in)) << c.pos << " " << c.in.toString().toStdString();
        EXPECT_EQ(server.FieldGet(c.pos), c.stored) << c.pos;
    }
    EXPECT_FALSE(source.FieldPut(3, QStringLiteral("kein Datum")));
    EXPECT_FALSE(source.FieldPut(9, QStringLiteral("x")));
    EXPECT_TRUE(source.SaveRecord());
    EXPECT_EQ(source.FieldGet(3).toDate(), QDate());
    EXPECT_EQ(source.FieldGet(4).toBool(), true);
}

TEST_F(MyServerDataSourceTest, ClientsHearTheTableAndSuspensionReachesIt) {
    MyServer server(path);
    MyServerDataSource source(server);
    Client client;
    source.RegisterClient(&client);
    ASSERT_TRUE(server.GoBottom());  // a move made on the table itself
    ASSERT_TRUE(source.GoTop());
    EXPECT_EQ(client.codes, (std::vector<int>{platform::gui::NOTIFYGOBOTTOM, platform::gui::NOTIFYGOTOP}));
    client.codes.clear();
    source.SuspendNotification();
    EXPECT_TRUE(server.NotificationSuspended());
    ASSERT_TRUE(server.Skip(1));
    source.Notify(platform::gui::NOTIFYCOMPLETION);
    EXPECT_TRUE(client.codes.empty());
    source.ResetNotification();
    EXPECT_FALSE(server.NotificationSuspended());
    // A window's Notify(10) re-reads the record another object changed.
    MyServer other(path);
    ASSERT_TRUE(other.GoTo(2) && other.FieldPut("NAME", Value("Geändert")) && other.SaveRecord());
    ASSERT_EQ(source.RecNo(), 2);
    source.Notify(platform::gui::NOTIFYFILECHANGE);
    EXPECT_EQ(source.FieldGet(1).toString().trimmed(), QStringLiteral("Geändert"));
    EXPECT_EQ(client.codes, std::vector<int>{platform::gui::NOTIFYFILECHANGE});
    source.UnregisterClient(&client);
}

}  // namespace
