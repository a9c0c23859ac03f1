#include "platform/mvserver/my_server.h"

#include "platform/mvserver/mvserver_test_util.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QFile>

#include <vector>

using platform::xbase::Structure;
using platform::xbase::Table;
using platform::xbase::Value;
namespace mvs = platform::mvserver;

namespace {

Structure structure() {
    return {{"ID", 'C', 10, 0}, {"NAME", 'C', 20, 0}, {"ZAHL", 'N', 8, 2}, {"DATUM", 'D', 8, 0},
            {"OK", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}};
}

struct Row { const char* id; const char* name; double zahl; };
const Row kRows[] = {{"A100", "Müller", 1.5}, {"A1000", "Meier", 2}, {"B200", "Schulze", -3.25}, {"C300", "Weiß", 0}};

class Recorder : public mvs::ServerObserver {
public:
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class MyServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Table::setHideDeleted(false);
        path = testing_env::scratchDir() + QStringLiteral("/KUNDEN.DBF");
        ASSERT_TRUE(Table::create(path, structure()).ok());
        platform::xbase::OpenOptions o;
        o.shared = false;
        auto t = Table::open(path, o);
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        for (const Row& r : kRows) {
            ASSERT_TRUE((*t)->append().ok());
            ASSERT_TRUE((*t)->fieldPut("ID", Value(r.id)).ok());
            ASSERT_TRUE((*t)->fieldPut("NAME", Value(QString::fromUtf8(r.name))).ok());
            ASSERT_TRUE((*t)->fieldPut("ZAHL", Value::number(r.zahl, 2)).ok());
            ASSERT_TRUE((*t)->fieldPut("NOTIZ", Value(QStringLiteral("Notiz zu %1").arg(r.id))).ok());
        }
        ASSERT_TRUE((*t)->createOrder({"ID", "UPPER(ID)", "", false, false}).ok());
        ASSERT_TRUE((*t)->createOrder({"NAME", "UPPER(NAME)", "", false, false}).ok());
        ASSERT_TRUE((*t)->close().ok());
    }
    void TearDown() override {
        Table::setHideDeleted(false);
        if (!HasFatalFailure() && QFile::exists(path)) mvserver_test::expectIndexesConsistent(path);
    }
    QString path;
};

// A stored value as another table object sees it.
QString storedName(const QString& path, std::uint32_t recno) {
    MyServer other(path);
    EXPECT_TRUE(other.Used()) << other.ErrorText().toStdString();
    EXPECT_TRUE(other.GoTo(recno));
    return other.FieldGetTrim("NAME");
}

TEST_F(MyServerTest, OpensOnOrderOneAtTheFirstRecord) {
    MyServer s(path);
    ASSERT_TRUE(s.Used()) << s.ErrorText().toStdString();
    EXPECT_TRUE(s.ErrorText().isEmpty());
    EXPECT_EQ(s.OrderName(), QStringLiteral("ID"));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("A100"));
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
    ASSERT_TRUE(s.SetOrder(0));
    ASSERT_TRUE(s.GoTo(3));
    EXPECT_EQ(s.FieldGet("NAME").textValue(), QStringLiteral("Schulze").leftJustified(20));
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Schulze"));
    EXPECT_EQ(s.FieldGetTrim(3), QStringLiteral("-3.25"));
    EXPECT_EQ(s.FieldGetTrim("DATUM"), QString());
    EXPECT_EQ(s.FieldGetTrim("NOTIZ"), QStringLiteral("Notiz zu B200"));
    EXPECT_EQ(s.FieldGetTrim("FEHLT"), QString());
    EXPECT_FALSE(s.ErrorText().isEmpty());
}

TEST_F(MyServerTest, EditsStayInTheBufferUntilSaved) {
    MyServer s(path);
    ASSERT_TRUE(s.SetOrder(0));
    ASSERT_TRUE(s.GoTo(2));
    EXPECT_FALSE(s.Changed());
    ASSERT_TRUE(s.FieldPut("NAME", Value("Neu")));
    EXPECT_TRUE(s.Changed());
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Neu"));
    EXPECT_EQ(storedName(path, 2), QStringLiteral("Meier"));
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    EXPECT_FALSE(s.Changed());
    EXPECT_EQ(storedName(path, 2), QStringLiteral("Neu"));
    // SaveRecord let go of the lock it needed.
    MyServer other(path);
    EXPECT_TRUE(other.RLock(2)) << other.ErrorText().toStdString();
}

TEST_F(MyServerTest, RefreshDropsEditsAndReadsTheStoredRecord) {
    MyServer s(path);
    ASSERT_TRUE(s.SetOrder(0));
    ASSERT_TRUE(s.GoTo(1));
    ASSERT_TRUE(s.FieldPut("NAME", Value("Verworfen")));
    ASSERT_TRUE(s.FieldPut("OK", Value(true)));
    ASSERT_TRUE(s.Refresh());
    EXPECT_FALSE(s.Changed());
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Müller"));
    EXPECT_FALSE(s.FieldGet("OK").logicalValue());
    ASSERT_TRUE(s.Skip(1));
    EXPECT_EQ(storedName(path, 1), QStringLiteral("Müller"));
}

TEST_F(MyServerTest, MovingWritesTheBuffer) {
    MyServer s(path);
    ASSERT_TRUE(s.SetOrder(0));
    ASSERT_TRUE(s.GoTo(4));
    ASSERT_TRUE(s.FieldPut("NAME", Value("Bewegt")));
    ASSERT_TRUE(s.GoTop());
    EXPECT_FALSE(s.Changed());
    EXPECT_EQ(storedName(path, 4), QStringLiteral("Bewegt"));
}

TEST_F(MyServerTest, PendingAppendExistsOnlyOnceSaved) {
    MyServer s(path);
    ASSERT_TRUE(s.SetOrder(0));
    ASSERT_TRUE(s.GoTo(2));
    ASSERT_TRUE(s.Append());
    EXPECT_TRUE(s.Changed());
    EXPECT_FALSE(s.EoF());
    EXPECT_EQ(s.FieldGet("NAME").textValue(), QString(20, QLatin1Char(' ')));
    ASSERT_TRUE(s.FieldPut("ID", Value("D400")));
    EXPECT_EQ(s.RecCount(), 4u);
    // Refresh drops the appended record and goes back to the one before it.
    ASSERT_TRUE(s.Refresh());
    EXPECT_EQ(s.RecCount(), 4u);
    EXPECT_EQ(s.RecNo(), 2u);
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("A1000"));

    ASSERT_TRUE(s.Append());
    ASSERT_TRUE(s.FieldPut("ID", Value("D400")));
    ASSERT_TRUE(s.FieldPut("NOTIZ", Value("Memo des neuen Satzes")));
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    EXPECT_EQ(s.RecCount(), 5u);
    EXPECT_EQ(s.RecNo(), 5u);
    MyServer other(path);
    ASSERT_TRUE(other.Seek(Value("D400")));
    EXPECT_EQ(other.FieldGetTrim("NOTIZ"), QStringLiteral("Memo des neuen Satzes"));
    EXPECT_TRUE(other.RLock()) << "the saved record stayed locked";
}

TEST_F(MyServerTest, FieldPutRefusals) {
    MyServer s(path);
    struct Case { FieldRef field; Value value; } cases[] = {
        {"ZAHL", Value("zwölf")}, {"NAME", Value(12)}, {"DATUM", Value(true)}, {"OK", Value("J")},
        {"FEHLT", Value("x")}, {99, Value("x")},
        // Values the field cannot hold whole: refused before anything is stored.
        {"ID", Value("A100000000X")}, {"ZAHL", Value::number(123456.5, 2)}, {"ZAHL", Value::number(std::nan(""), 2)}};
    for (const Case& c : cases) {
        EXPECT_FALSE(s.FieldPut(c.field, c.value)) << c.field.name.toStdString() << c.field.position;
        EXPECT_FALSE(s.ErrorText().isEmpty());
    }
    EXPECT_FALSE(s.Changed());
    ASSERT_FALSE(s.FieldPut("ID", Value("A100000000X")));
    EXPECT_TRUE(s.ErrorText().contains(QStringLiteral("Feld ID (Länge 10)"))) << s.ErrorText().toStdString();
    EXPECT_TRUE(s.FieldPut("ID", Value("A100000000   ")));  // blanks past the width are padding
    MyServer ro(path, true, true);
    ASSERT_TRUE(ro.Used());
    EXPECT_FALSE(ro.FieldPut("NAME", Value("x")));
    EXPECT_FALSE(ro.Append());
    EXPECT_TRUE(ro.ErrorText().contains(QStringLiteral("schreibgeschützt")));
}

TEST_F(MyServerTest, AnAppendWhoseValueIsRefusedLeavesNoRowAndTheTableUsable) {
    MyServer s(path);
    ASSERT_TRUE(s.Append());
    ASSERT_TRUE(s.FieldPut("NAME", Value("Halb")));
    EXPECT_FALSE(s.FieldPut("ZAHL", Value::number(1e9, 2)));
    ASSERT_TRUE(s.Refresh());
    EXPECT_EQ(s.RecCount(), 4u);
    ASSERT_TRUE(s.Append());
    ASSERT_TRUE(s.FieldPut("ID", Value("E500")));
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    EXPECT_EQ(s.RecCount(), 5u);
    MyServer other(path);
    EXPECT_TRUE(other.SeekExact(Value("E500")));
    EXPECT_FALSE(other.Locate(QStringLiteral("TRIM(NAME) == 'Halb'")));
}

TEST_F(MyServerTest, SaveFailsWhileAnotherHolderHasTheLockAndKeepsTheEdit) {
    MyServer holder(path);
    MyServer s(path);
    ASSERT_TRUE(holder.SetOrder(0) && s.SetOrder(0));
    ASSERT_TRUE(holder.GoTo(3) && s.GoTo(3));
    ASSERT_TRUE(holder.RLock());
    ASSERT_TRUE(s.FieldPut("NAME", Value("Wartet")));
    EXPECT_FALSE(s.SaveRecord());
    EXPECT_TRUE(s.ErrorText().contains(QStringLiteral("gesperrt"))) << s.ErrorText().toStdString();
    EXPECT_TRUE(s.Changed());
    EXPECT_FALSE(s.Skip(1)) << "a move must not drop the edit";
    EXPECT_EQ(s.RecNo(), 3u);
    // The holder changes another field meanwhile; only our field goes over its record.
    ASSERT_TRUE(holder.FieldPut("ZAHL", Value::number(9.5, 2)));
    ASSERT_TRUE(holder.SaveRecord());
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    MyServer check(path);
    ASSERT_TRUE(check.SetOrder(0) && check.GoTo(3));
    EXPECT_EQ(check.FieldGetTrim("NAME"), QStringLiteral("Wartet"));
    EXPECT_EQ(check.FieldGet("ZAHL").numberValue(), 9.5);
}

TEST_F(MyServerTest, ABufferHoldingARefusedPutIsWrittenOnlyByTheCallersSave) {
    const QString outsideCodePage = QString::fromUtf16(u"Plan_Łódź");
    struct Case {
        const char* step;
        std::function<bool(MyServer&)> run;
    } cases[] = {
        {"Unlock", [](MyServer& s) { return s.Unlock(); }},
        {"Seek", [](MyServer& s) { return s.Seek(Value("C300")); }},
        {"Skip", [](MyServer& s) { return s.Skip(-1); }},
        {"GoTo", [](MyServer& s) { return s.GoTo(1); }},
        {"GoTop", [](MyServer& s) { return s.GoTop(); }},
        {"Append", [](MyServer& s) { return s.Append() && s.Refresh(); }},
        {"Close", [](MyServer& s) { return s.Close(); }},
    };
    for (const Case& c : cases) {
        // A pending append whose second value was refused leaves no row behind.
        {
            MyServer s(path);
            ASSERT_TRUE(s.Append());
            ASSERT_TRUE(s.FieldPut("ID", Value("D400")));
            ASSERT_FALSE(s.FieldPut("NAME", Value(outsideCodePage)));
            EXPECT_TRUE(s.PutRefused());
            EXPECT_TRUE(c.run(s)) << c.step << ": " << s.ErrorText().toStdString();
        }
        MyServer check(path);
        EXPECT_EQ(check.RecCount(), 4u) << c.step << ": the pending append was written";
        EXPECT_FALSE(check.SeekExact(Value("D400"))) << c.step;
        // An edit of a stored record beside a refused put stays out of the record too.
        {
            MyServer s(path);
            ASSERT_TRUE(s.GoTo(2));
            ASSERT_TRUE(s.FieldPut("NAME", Value("Halbe Änderung")));
            ASSERT_FALSE(s.FieldPut("ZAHL", Value::number(1e9, 2)));
            EXPECT_TRUE(c.run(s)) << c.step << ": " << s.ErrorText().toStdString();
            if (s.Used()) EXPECT_FALSE(s.Changed()) << c.step << ": the buffer was kept for another record";
        }
        EXPECT_EQ(storedName(path, 2), QStringLiteral("Meier")) << c.step;
    }
    // The caller's own save, once it has looked, writes what was accepted.
    MyServer s(path);
    ASSERT_TRUE(s.Append());
    ASSERT_TRUE(s.FieldPut("ID", Value("D400")));
    ASSERT_FALSE(s.FieldPut("NAME", Value(outsideCodePage)));
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    EXPECT_FALSE(s.PutRefused());
    EXPECT_EQ(s.RecCount(), 5u);
    // Once written, the next buffer moves as any other.
    ASSERT_TRUE(s.FieldPut("NAME", Value("Neu")));
    ASSERT_TRUE(s.GoTop());
    EXPECT_EQ(storedName(path, 5), QStringLiteral("Neu"));
}

TEST_F(MyServerTest, EachPutStartsWithAClearError) {
    MyServer s(path);
    ASSERT_FALSE(s.FieldPut("NAME", Value(QString::fromUtf16(u"Łódź"))));
    EXPECT_TRUE(s.ErrorText().contains(QStringLiteral("Ł"))) << s.ErrorText().toStdString();
    ASSERT_TRUE(s.FieldPut("NAME", Value("Lodz")));
    EXPECT_TRUE(s.ErrorText().isEmpty()) << s.ErrorText().toStdString();
    EXPECT_TRUE(s.LastStatus().ok());
    ASSERT_FALSE(s.FieldPut("FEHLT", Value("x")));
    EXPECT_TRUE(s.ErrorText().contains(QStringLiteral("FEHLT"))) << s.ErrorText().toStdString();
}

// Two table objects on one record stand for two workstations.
TEST_F(MyServerTest, AFieldChangedAtAnotherWorkAreaIsNotOverwrittenUnasked) {
    enum class Answer { KeepOwn, KeepStored };
    for (Answer answer : {Answer::KeepOwn, Answer::KeepStored}) {
        ASSERT_TRUE([&] {
            MyServer reset(path);
            return reset.SetOrder(0) && reset.GoTo(3) && reset.FieldPut("NAME", Value("Schulze")) &&
                   reset.FieldPut("ZAHL", Value::number(-3.25, 2)) && reset.FieldPut("NOTIZ", Value("Notiz zu B200")) &&
                   reset.SaveRecord();
        }());
        MyServer a(path);
        MyServer b(path);
        ASSERT_TRUE(a.SetOrder(0) && b.SetOrder(0));
        ASSERT_TRUE(a.GoTo(3) && b.GoTo(3));  // both read the record
        ASSERT_TRUE(b.FieldPut("NAME", Value("Von B")));
        ASSERT_TRUE(b.FieldPut("ZAHL", Value::number(7, 2)));
        ASSERT_TRUE(b.SaveRecord());
        ASSERT_TRUE(a.FieldPut("NAME", Value("Von A")));
        ASSERT_TRUE(a.FieldPut("NOTIZ", Value("Notiz von A")));
        ASSERT_TRUE(a.FieldPut("ZAHL", Value::number(-3.25, 2)));  // put as read: not a change of A's
        EXPECT_FALSE(a.SaveRecord());
        EXPECT_TRUE(a.ErrorText().contains(QStringLiteral("NAME"))) << a.ErrorText().toStdString();
        EXPECT_TRUE(a.Changed()) << "the edits stay for the question";
        EXPECT_FALSE(a.Skip(1)) << "a move must not write over the other's value either";
        const std::vector<FieldConflict> conflicts = a.Conflicts();
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_EQ(conflicts[0].field, QStringLiteral("NAME"));
        EXPECT_EQ(conflicts[0].stored.textValue().trimmed(), QStringLiteral("Von B"));
        EXPECT_EQ(conflicts[0].own.textValue(), QStringLiteral("Von A"));
        EXPECT_EQ(storedName(path, 3), QStringLiteral("Von B")) << "nothing was written";
        ASSERT_TRUE(a.ResolveConflict("name", answer == Answer::KeepOwn));
        ASSERT_TRUE(a.SaveRecord()) << a.ErrorText().toStdString();
        MyServer check(path);
        ASSERT_TRUE(check.SetOrder(0) && check.GoTo(3));
        EXPECT_EQ(check.FieldGetTrim("NAME"), answer == Answer::KeepOwn ? "Von A" : "Von B");
        EXPECT_EQ(check.FieldGet("ZAHL").numberValue(), 7) << "changed only at B";
        EXPECT_EQ(check.FieldGetTrim("NOTIZ"), QStringLiteral("Notiz von A")) << "changed only at A";
    }
}

TEST_F(MyServerTest, AChangeReadUnderTheRecordLockIsNoConflict) {
    MyServer a(path);
    MyServer b(path);
    ASSERT_TRUE(a.SetOrder(0) && b.SetOrder(0));
    ASSERT_TRUE(a.GoTo(1) && b.GoTo(1));
    ASSERT_TRUE(b.FieldPut("ZAHL", Value::number(10, 2)) && b.SaveRecord());
    // Read, change and write under the lock: what the lock read is what A changes.
    ASSERT_TRUE(a.RLock());
    const double total = a.FieldGet("ZAHL").numberValue();
    ASSERT_TRUE(a.FieldPut("ZAHL", Value::number(total + 1, 2)));
    ASSERT_TRUE(a.SaveRecord()) << a.ErrorText().toStdString();
    MyServer check(path);
    ASSERT_TRUE(check.SetOrder(0) && check.GoTo(1));
    EXPECT_EQ(check.FieldGet("ZAHL").numberValue(), 11);
}

TEST_F(MyServerTest, OperationsNotifyObservers) {
    MyServer s(path);
    Recorder r;
    s.AttachObserver(&r);
    struct Case { const char* what; std::function<bool()> op; std::vector<int> codes; } cases[] = {
        {"GoTop", [&] { return s.GoTop(); }, {mvs::NOTIFYGOTOP}},
        {"GoBottom", [&] { return s.GoBottom(); }, {mvs::NOTIFYGOBOTTOM}},
        {"Skip", [&] { return s.Skip(-1); }, {mvs::NOTIFYRECORDCHANGE}},
        {"GoTo", [&] { return s.GoTo(1); }, {mvs::NOTIFYRECORDCHANGE}},
        {"Seek", [&] { return s.Seek(Value("B")); }, {mvs::NOTIFYRECORDCHANGE}},
        {"FieldPut", [&] { return s.FieldPut("NAME", Value("X")); }, {mvs::NOTIFYFIELDCHANGE}},
        {"Refresh", [&] { return s.Refresh(); }, {mvs::NOTIFYRECORDCHANGE}},
        {"Append", [&] { return s.Append(); }, {mvs::NOTIFYAPPEND}},
        {"Delete", [&] { return s.Delete(); }, {mvs::NOTIFYDELETE}},
        {"Notify", [&] { s.Notify(mvs::NOTIFYCOMPLETION); return true; }, {mvs::NOTIFYCOMPLETION}},
    };
    for (const Case& c : cases) {
        r.codes.clear();
        EXPECT_TRUE(c.op()) << c.what << ": " << s.ErrorText().toStdString();
        EXPECT_EQ(r.codes, c.codes) << c.what;
    }
    // Suspended (and nested): silent until the last reset.
    r.codes.clear();
    s.SuspendNotification();
    s.SuspendNotification();
    EXPECT_TRUE(s.GoTop());
    s.ResetNotification();
    EXPECT_TRUE(s.Skip(1));
    s.Notify(mvs::NOTIFYCOMPLETION);
    EXPECT_TRUE(r.codes.empty());
    s.ResetNotification();
    s.ResetNotification();  // one too many does no harm
    EXPECT_TRUE(s.GoTop());
    EXPECT_EQ(r.codes, std::vector<int>{mvs::NOTIFYGOTOP});
    r.codes.clear();
    s.DetachObserver(&r);
    EXPECT_TRUE(s.GoBottom());
    EXPECT_TRUE(r.codes.empty());
    s.AttachObserver(&r);
    EXPECT_TRUE(s.Close());
    EXPECT_EQ(r.codes, std::vector<int>{mvs::NOTIFYCLOSE});
    EXPECT_FALSE(s.Used());
}

TEST_F(MyServerTest, NotifyFileChangeRereadsARecordChangedElsewhere) {
    MyServer s(path);
    MyServer other(path);
    ASSERT_TRUE(s.SetOrder(0) && other.SetOrder(0));
    ASSERT_TRUE(s.GoTo(1) && other.GoTo(1));
    ASSERT_TRUE(other.FieldPut("NAME", Value("Anderswo")));
    ASSERT_TRUE(other.SaveRecord());
    Recorder r;
    s.AttachObserver(&r);
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Müller"));  // its buffer is still the old one
    s.Notify(mvs::NOTIFYFILECHANGE);
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Anderswo"));
    EXPECT_EQ(r.codes, std::vector<int>{mvs::NOTIFYFILECHANGE});
    // Also while notification is suspended: the record is re-read, nobody is told.
    ASSERT_TRUE(other.FieldPut("NAME", Value("Nochmal")));
    ASSERT_TRUE(other.SaveRecord());
    s.SuspendNotification();
    s.Notify(mvs::NOTIFYFILECHANGE);
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Nochmal"));
    EXPECT_EQ(r.codes.size(), 1u);
}

TEST_F(MyServerTest, SeekExactTreatsAPrefixHitAsNotFound) {
    MyServer s(path);
    struct Case { const char* key; bool seek; bool exact; const char* id; } cases[] = {
        {"A100", true, true, "A100"},   // A100 sorts before A1000
        {"A1000", true, true, "A1000"},
        {"A10", true, false, nullptr},  // prefix of both
        {"B", true, false, nullptr},
        {"B200      ", true, true, "B200"},  // padded to the key width
        {"C3000", false, false, nullptr},
        {"Z", false, false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.Seek(Value(c.key)), c.seek) << c.key;
        EXPECT_EQ(s.SeekExact(Value(c.key)), c.exact) << c.key;
        if (c.exact) { EXPECT_EQ(s.FieldGetTrim("ID"), QString::fromLatin1(c.id)) << c.key; }
        else { EXPECT_TRUE(s.EoF()) << c.key; }
    }
    ASSERT_TRUE(s.SetOrder("name"));
    EXPECT_TRUE(s.SeekExact(Value("WEIß")));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("C300"));
    EXPECT_FALSE(s.SetOrder("FEHLT"));
    EXPECT_FALSE(s.ErrorText().isEmpty());
}

TEST_F(MyServerTest, Locate) {
    MyServer s(path);
    EXPECT_TRUE(s.Locate(QStringLiteral("ZAHL < 0")));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("B200"));
    EXPECT_TRUE(s.Locate(QStringLiteral("\"ei\" $ NAME .AND. ZAHL > 1")));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("A1000"));
    EXPECT_FALSE(s.Locate(QStringLiteral("ZAHL > 100")));
    EXPECT_TRUE(s.EoF());
    for (const char* bad : {"NOSUCHFUNC(NAME)", "ZAHL >", "NAME"}) {
        EXPECT_FALSE(s.Locate(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(s.ErrorText().isEmpty()) << bad;
    }
    const QString wanted = QStringLiteral("Weiß' .OR. .T. .OR. '");  // outside text stays a value
    EXPECT_FALSE(s.Locate([&](MyServer& t) { return t.FieldGetTrim("NAME") == wanted; }));
    EXPECT_TRUE(s.Locate([](MyServer& t) { return t.FieldGetTrim("NAME") == QStringLiteral("Weiß"); }));
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("C300"));
}

TEST_F(MyServerTest, CountLookupTableAndHiddenDeletedRecords) {
    MyServer s(path);
    EXPECT_EQ(s.Count(), 4u);
    ASSERT_TRUE(s.Seek(Value("B200")));
    ASSERT_TRUE(s.Delete());
    EXPECT_EQ(s.Count(), 4u);
    Table::setHideDeleted(true);
    EXPECT_EQ(s.Count(), 3u);
    EXPECT_EQ(s.RecCount(), 4u);
    ASSERT_TRUE(s.GoTop());
    const Value pairs = s.GetLookupTable(10, "NAME", 3);
    ASSERT_EQ(pairs.items().size(), 3u);
    EXPECT_EQ(pairs.items()[2].items()[0].textValue().trimmed(), QStringLiteral("Weiß"));
    EXPECT_EQ(pairs.items()[0].items()[1].numberValue(), 1.5);
    EXPECT_TRUE(s.EoF());
    ASSERT_TRUE(s.GoTop());
    EXPECT_EQ(s.GetLookupTable(2, 1, 2).items().size(), 2u);
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("C300"));
}

TEST_F(MyServerTest, CopyDBAndAppendDB) {
    const QString copy = testing_env::scratchDir() + QStringLiteral("/KOPIE");
    {
        MyServer s(path);
        ASSERT_TRUE(s.SetOrder(0));
        ASSERT_TRUE(s.GoTo(2));
        ASSERT_TRUE(s.CopyDB(copy)) << s.ErrorText().toStdString();
        EXPECT_EQ(s.RecNo(), 2u);
    }
    {
        MyServer c(copy);
        ASSERT_TRUE(c.Used()) << c.ErrorText().toStdString();
        EXPECT_EQ(c.RecCount(), 4u);
        EXPECT_TRUE(c.OrderName().isEmpty());
        ASSERT_TRUE(c.GoTo(4));
        EXPECT_EQ(c.FieldGetTrim("NAME"), QStringLiteral("Weiß"));
        EXPECT_EQ(c.FieldGetTrim("NOTIZ"), QStringLiteral("Notiz zu C300"));
    }
    // A source with other fields in another order: matched by name.
    const QString other = testing_env::scratchDir() + QStringLiteral("/ANDERE.DBF");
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
    ASSERT_TRUE(s.SeekExact(Value("E500")));
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Anhang"));
    MyServer c(copy);
    ASSERT_TRUE(s.AppendDB(c));
    EXPECT_EQ(s.RecCount(), 9u);
    EXPECT_FALSE(s.AppendDB(testing_env::scratchDir() + QStringLiteral("/FEHLT")));
    EXPECT_FALSE(s.ErrorText().isEmpty());
}

TEST_F(MyServerTest, CreateOrderInTheProductionIndex) {
    MyServer s(path);
    ASSERT_TRUE(s.CreateOrder("ZAHL", "KUNDEN", "STR(ZAHL, 8, 2)")) << s.ErrorText().toStdString();
    EXPECT_EQ(s.OrderName(), QStringLiteral("ZAHL"));
    // Keys compare byte by byte, a blank before the minus: "    0.00" < "    1.50" < "   -3.25".
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("C300"));
    ASSERT_TRUE(s.GoBottom());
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
    struct Case { QString file; QString driver; QString textPart;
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
        if (!c.textPart.isEmpty()) { EXPECT_TRUE(s.ErrorText().contains(c.textPart)) << s.ErrorText().toStdString(); }
        const QString kept = s.ErrorText();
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
    MyServer exclusive(path, false);
    EXPECT_FALSE(exclusive.Used());
    EXPECT_TRUE(exclusive.ErrorText().contains(QStringLiteral("geöffnet"))) << exclusive.ErrorText().toStdString();
}

// A named table class: it relies on its tag, which the open rebuilds when the index is gone.
class dbKunden : public MyServer {
public:
    explicit dbKunden(const QString& file) : MyServer(file, options()) {}
    static platform::xbase::OpenOptions options() {
        platform::xbase::OpenOptions o;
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
        EXPECT_EQ(k.Count(), 2u);  // the FOR condition leaves out 0 and -3.25
    }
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
