/*
 * Exercises the table server end to end on a small customer table: opening, reading, seeking,
 * locating, copying, index creation and failed opens. The tests build on the fixture, which
 * creates the table and its ID and NAME tags afresh before each of them, so records may be changed
 * freely. Within a test, one server's record pointer and controlling order carry over from call to
 * call, which is why positioning steps come before the checks. Failures are expected as return
 * values together with a filled ErrorText().
 */
#include "platform/mvserver/my_server.h"

#include "platform/mvserver/my_server_test_fixture.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

using mvserver_test::MyServerTest;
using platform::xbase::Table;
using platform::xbase::Value;

namespace {

TEST_F(MyServerTest, OpensOnOrderOneAtTheFirstRecord) {
    MyServer s(path);
    ASSERT_TRUE(s.Used()) << s.ErrorText().toStdString();
    EXPECT_TRUE(s.ErrorText().isEmpty());
    EXPECT_EQ(s.OrderName(), QStringLiteral("ID"));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("A100"));
    // Field positions count from 1 and 0 means unknown, while DbStruct() is indexed from 0: ZAHL
    // is position 3 but element 2.
    EXPECT_EQ(s.RecCount(), 4u);
    EXPECT_EQ(s.FCount(), 6);
    EXPECT_EQ(s.FieldName(2), QStringLiteral("NAME"));
    EXPECT_EQ(s.FieldPos("zahl"), 3);
    EXPECT_EQ(s.FieldPos("FEHLT"), 0);
    ASSERT_EQ(s.DbStruct().size(), 6u);
    EXPECT_EQ(s.DbStruct()[2], (platform::xbase::FieldDef{"ZAHL", 'N', 8, 2}));
    EXPECT_TRUE(s.FullPath().endsWith(QStringLiteral("\\KUNDEN.DBF"))) << s.FullPath().toStdString();
    // With or without extension, bare driver name or none.
    MyServer bare(path.left(path.size() - 4), true, true, QString());
    EXPECT_TRUE(bare.Used()) << bare.ErrorText().toStdString();
}

TEST_F(MyServerTest, FieldGetTrimAndTypes) {
    MyServer s(path);
    // Order 0 is record order without a tag. Record 3 is then the third row the fixture appended,
    // B200.
    ASSERT_TRUE(s.SetOrder(0));
    ASSERT_TRUE(s.GoTo(3));
    // FieldGet keeps the blanks that fill the field, so "Schulze" comes back 20 characters wide.
    EXPECT_EQ(s.FieldGet("NAME").textValue(), QStringLiteral("Schulze").leftJustified(20));
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Schulze"));
    EXPECT_EQ(s.FieldGetTrim(3), QStringLiteral("-3.25"));
    // The fixture never writes DATUM, so a blank date reads as an empty text.
    EXPECT_EQ(s.FieldGetTrim("DATUM"), QString());
    EXPECT_EQ(s.FieldGetTrim("NOTIZ"), QStringLiteral("Notiz zu B200"));
    // An unknown field gives the same empty text as a blank one; only ErrorText() tells them
    // apart.
    EXPECT_EQ(s.FieldGetTrim("FEHLT"), QString());
    EXPECT_FALSE(s.ErrorText().isEmpty());
}

// Seek accepts a key that merely begins an entry, SeekExact wants the whole one. "A10" makes Seek
// stop on A100, yet SeekExact returns false and leaves the pointer at the end of the table, so a
// caller can't go on working with the near miss.
TEST_F(MyServerTest, SeekExactTreatsAPrefixHitAsNotFound) {
    MyServer s(path);
    struct Case {
        const char* key;
        bool seek;
        bool exact;
        const char* id;
    } cases[] = {
        {"A100", true, true, "A100"},                                          // A100 sorts before A1000
        {"A1000", true, true, "A1000"},   {"A10", true, false, nullptr},       // prefix of both
        {"B", true, false, nullptr},      {"B200      ", true, true, "B200"},  // padded to the key width
        {"C3000", false, false, nullptr}, {"Z", false, false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.Seek(Value(c.key)), c.seek) << c.key;
        EXPECT_EQ(s.SeekExact(Value(c.key)), c.exact) << c.key;
        if (c.exact) {
            EXPECT_EQ(s.FieldGetTrim("ID"), QString::fromLatin1(c.id)) << c.key;
        } else {
            EXPECT_TRUE(s.EoF()) << c.key;
        }
    }
    ASSERT_TRUE(s.SetOrder("name"));
    // The tag is built over UPPER(NAME), which leaves "ß" as it is, so the key for Weiß is "WEIß"
    // and not "WEISS".
    EXPECT_TRUE(s.SeekExact(Value("WEIß")));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("C300"));
    EXPECT_FALSE(s.SetOrder("FEHLT"));
    EXPECT_FALSE(s.ErrorText().isEmpty());
}

TEST_F(MyServerTest, Locate) {
    MyServer s(path);
    EXPECT_TRUE(s.Locate(QStringLiteral("ZAHL < 0")));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("B200"));
    // The search begins at the top and not behind the last hit: the pointer stands on B200, and
    // A1000 lies before it in ID order. Meier and Weiß both contain "ei", but only Meier has a
    // ZAHL above 1.
    EXPECT_TRUE(s.Locate(QStringLiteral("\"ei\" $ NAME .AND. ZAHL > 1")));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("A1000"));
    EXPECT_FALSE(s.Locate(QStringLiteral("ZAHL > 100")));
    EXPECT_TRUE(s.EoF());
    // An unknown function, an incomplete expression and one that yields no logical value all
    // return false like a search without a hit; the error text marks the difference.
    for (const char* bad : {"NOSUCHFUNC(NAME)", "ZAHL >", "NAME"}) {
        EXPECT_FALSE(s.Locate(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(s.ErrorText().isEmpty()) << bad;
    }
    const QString wanted = QStringLiteral("Weiß' .OR. .T. .OR. '");  // outside text stays a value
    // Spliced into a condition string, the quote would end the literal and .T. would match every
    // row. The callback compares it as plain text, so no row matches.
    EXPECT_FALSE(s.Locate([&](MyServer& t) { return t.FieldGetTrim("NAME") == wanted; }));
    EXPECT_TRUE(s.Locate([](MyServer& t) { return t.FieldGetTrim("NAME") == QStringLiteral("Weiß"); }));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("C300"));
}

TEST_F(MyServerTest, CountLookupTableAndHiddenDeletedRecords) {
    MyServer s(path);
    EXPECT_EQ(s.Count(), 4u);
    ASSERT_TRUE(s.Seek(Value("B200")));
    ASSERT_TRUE(s.Delete());
    // Deleting only marks the record. Count() still includes it until hiding is switched on, and
    // RecCount() includes it even then.
    EXPECT_EQ(s.Count(), 4u);
    // The switch is static and so outlives this server; the fixture resets it around each test.
    Table::setHideDeleted(true);
    EXPECT_EQ(s.Count(), 3u);
    EXPECT_EQ(s.RecCount(), 4u);
    ASSERT_TRUE(s.GoTop());
    // Each item is a pair of the NAME value and the value of field 3, ZAHL. With B200 hidden three
    // rows remain, fewer than the limit of 10, so the pointer ends at EoF.
    const Value pairs = s.GetLookupTable(10, "NAME", 3);
    ASSERT_EQ(pairs.items().size(), 3u);
    EXPECT_EQ(pairs.items()[2].items()[0].textValue().trimmed(), QStringLiteral("Weiß"));
    EXPECT_EQ(pairs.items()[0].items()[1].numberValue(), 1.5);
    EXPECT_TRUE(s.EoF());
    ASSERT_TRUE(s.GoTop());
    EXPECT_EQ(s.GetLookupTable(2, 1, 2).items().size(), 2u);
    // After two rows, A100 and A1000, the pointer rests on the next visible record, which is C300
    // because B200 is hidden.
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("C300"));
}

TEST_F(MyServerTest, CopyDBAndAppendDB) {
    const QString copy = testing_env::scratchDir() + QStringLiteral("/KOPIE");
    {
        MyServer s(path);
        ASSERT_TRUE(s.SetOrder(0));
        ASSERT_TRUE(s.GoTo(2));
        ASSERT_TRUE(s.CopyDB(copy)) << s.ErrorText().toStdString();
        // The copy takes all four records although the pointer stood on 2, and puts the pointer
        // back there.
        EXPECT_EQ(s.RecNo(), 2u);
    }
    {
        MyServer c(copy);
        ASSERT_TRUE(c.Used()) << c.ErrorText().toStdString();
        EXPECT_EQ(c.RecCount(), 4u);
        // The copy has no controlling order, so GoTo(4) and the memo check below work by record
        // number alone.
        EXPECT_TRUE(c.OrderName().isEmpty());
        ASSERT_TRUE(c.GoTo(4));
        EXPECT_EQ(c.FieldGetTrim("NAME"), QStringLiteral("Weiß"));
        EXPECT_EQ(c.FieldGetTrim("NOTIZ"), QStringLiteral("Notiz zu C300"));
    }
    // A source with other fields in another order: matched by name.
    const QString other = testing_env::scratchDir() + QStringLiteral("/ANDERE.DBF");
    // EXTRA has no counterpart in the customer table, and NAME is wider here (30 against 20).
    ASSERT_TRUE(Table::create(other, {{"EXTRA", 'C', 5, 0}, {"NAME", 'C', 30, 0}, {"ID", 'C', 10, 0}}).ok());
    {
        MyServer o(other);
        ASSERT_TRUE(o.Used());
        ASSERT_TRUE(o.Append() && o.FieldPut("ID", Value("E500")) && o.FieldPut("NAME", Value("Anhang")) &&
                    o.FieldPut("EXTRA", Value("weg")) && o.SaveRecord());
    }
    MyServer s(path);
    ASSERT_TRUE(s.AppendDB(other)) << s.ErrorText().toStdString();
    EXPECT_EQ(s.RecCount(), 5u);
    // Finding the row through the ID tag shows that the append updated the index too.
    ASSERT_TRUE(s.SeekExact(Value("E500")));
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Anhang"));
    MyServer c(copy);
    // This overload takes an open server instead of a file name. The copy's four IDs exist already
    // and are appended all the same: 5 + 4 = 9.
    ASSERT_TRUE(s.AppendDB(c));
    EXPECT_EQ(s.RecCount(), 9u);
    EXPECT_FALSE(s.AppendDB(testing_env::scratchDir() + QStringLiteral("/FEHLT")));
    EXPECT_FALSE(s.ErrorText().isEmpty());
}

TEST_F(MyServerTest, CreateOrderInTheProductionIndex) {
    MyServer s(path);
    ASSERT_TRUE(s.CreateOrder("ZAHL", "KUNDEN", "STR(ZAHL, 8, 2)")) << s.ErrorText().toStdString();
    // A new order becomes the controlling one at once, with the pointer on its first key.
    EXPECT_EQ(s.OrderName(), QStringLiteral("ZAHL"));
    // Keys compare byte by byte, a blank before the minus: "    0.00" < "    1.50" < "   -3.25".
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("C300"));
    ASSERT_TRUE(s.GoBottom());
    // B200 comes last although -3.25 is the smallest number, because the keys are texts.
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("B200"));
    EXPECT_FALSE(s.CreateOrder("KAPUTT", "", "UNBEKANNT(ID)"));
    EXPECT_FALSE(s.ErrorText().isEmpty());
}

TEST_F(MyServerTest, TableThatCannotBeOpenedGivesUsedFalseAndAGermanText) {
    const QString garbage = testing_env::scratchDir() + QStringLiteral("/KAPUTT.DBF");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("das ist keine Tabelle");
    }
    // An empty textPart means that only the presence of an error text is checked, not its wording.
    struct Case {
        QString file;
        QString driver;
        QString textPart;
    } cases[] = {
        {testing_env::scratchDir() + QStringLiteral("/GIBTSNICHT"), QStringLiteral("DBFCDX"),
         QStringLiteral("gibt es nicht")},
        {garbage, QStringLiteral("DBFCDX"), QString()},
        {path, QStringLiteral("DBFMDX"), QStringLiteral("Tabellentreiber")},
    };
    for (const Case& c : cases) {
        MyServer s(c.file, true, false, c.driver);
        EXPECT_FALSE(s.Used()) << c.file.toStdString();
        EXPECT_FALSE(s.ErrorText().isEmpty());
        if (!c.textPart.isEmpty()) {
            EXPECT_TRUE(s.ErrorText().contains(c.textPart)) << s.ErrorText().toStdString();
        }
        // Copied before the calls below, which may set an error text of their own.
        const QString kept = s.ErrorText();
        // A server without a table must stay callable: operations return false, reads give Nil or
        // 0, and EoF() is true so that loops end. Close() still reports success.
        EXPECT_FALSE(s.GoTop());
        EXPECT_FALSE(s.Skip(1));
        EXPECT_FALSE(s.Seek(Value("A")));
        EXPECT_FALSE(s.Append());
        EXPECT_FALSE(s.FieldPut("ID", Value("x")));
        EXPECT_TRUE(s.FieldGet("ID").isNil());
        EXPECT_EQ(s.RecCount(), 0u);
        EXPECT_EQ(s.FCount(), 0);
        EXPECT_TRUE(s.EoF());
        EXPECT_TRUE(s.Close());
        EXPECT_FALSE(kept.isEmpty());
    }
    // An exclusive open fails while a shared one exists.
    MyServer shared(path);
    // The second argument asks for shared access; false makes the open exclusive.
    MyServer exclusive(path, false);
    EXPECT_FALSE(exclusive.Used());
    EXPECT_TRUE(exclusive.ErrorText().contains(QStringLiteral("geöffnet"))) << exclusive.ErrorText().toStdString();
}

// A named table class: it relies on its tag, which the open rebuilds when the index is gone.
class dbKunden : public MyServer {
public:
    explicit dbKunden(const QString& file) : MyServer(file, options()) {}
    // Static because it runs while the base class is still being constructed, when no member of
    // the object may be used.
    static platform::xbase::OpenOptions options() {
        platform::xbase::OpenOptions o;
        // The sequence matters: the first required order becomes the controlling one after the
        // open. The third entry of each is the FOR condition, empty for an index over all rows.
        o.requiredOrders = {{"KUNDE_NR", "UPPER(ID)", "", false, false},
                            {"ZAHL", "STR(ZAHL, 8, 2)", "ZAHL > 0", false, false}};
        return o;
    }
};

TEST_F(MyServerTest, NamedTableClassRebuildsItsTagsAndUsesTheFirst) {
    {
        dbKunden k(path);
        ASSERT_TRUE(k.Used()) << k.ErrorText().toStdString();
        EXPECT_EQ(k.OrderName(), QStringLiteral("KUNDE_NR"));  // added beside ID and NAME
        EXPECT_TRUE(k.SeekExact(Value("B200")));
        ASSERT_TRUE(k.SetOrder("zahl"));
        // Of 1.5, 2, -3.25 and 0 only the first two satisfy ZAHL > 0.
        EXPECT_EQ(k.Count(), 2u);  // the FOR condition leaves out 0 and -3.25
    }
    // The extension's case matters on some file systems, so both spellings are tried. The block
    // above has ended by now, so its server no longer exists when the index goes.
    ASSERT_TRUE(QFile::remove(path.left(path.size() - 4) + QStringLiteral(".cdx")) ||
                QFile::remove(path.left(path.size() - 4) + QStringLiteral(".CDX")));
    dbKunden k(path);
    ASSERT_TRUE(k.Used()) << k.ErrorText().toStdString();
    EXPECT_EQ(k.OrderName(), QStringLiteral("KUNDE_NR"));
    EXPECT_FALSE(k.SetOrder("NAME"));  // the lost tag that no class asks for is not rebuilt
    EXPECT_TRUE(k.SeekExact(Value("C300")));
    EXPECT_EQ(k.FieldGetTrim("NAME"), QStringLiteral("Weiß"));
}

}  // namespace
