/*
 * Runs the record commands against an in-memory FakeDataServer and, at the end, against a table
 * file on disk. A command is started by direct call or by name through InvokeMember. The fake logs
 * what the table is asked to do, and ModalScript records the message boxes and answers them from a
 * queue. The tests then compare the order of the logged calls, the recorded boxes, and the records
 * and view left behind.
 */
#include "app/core/common/record_commands.h"

#include "lib/my_server_data_source.h"
#include "platform/gui/fake_data_server.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLineEdit>
#include <QTableView>

using namespace marovelion;

using namespace platform::gui;

namespace {

// The table is declared before the window and so destroyed after it; the window never holds a
// table that is already gone. The edit belongs to the window's surface through its Qt parent and
// is not deleted here.
struct Fixture {
    FakeDataServer table{{"NAME", "DATUM", "NOTIZ"}};
    MyDataWindow window{nullptr};
    QLineEdit* name = new QLineEdit(window.Surface());
    Fixture() {
        // The object name ties the edit to the field of the same name, so it is set before Use()
        // connects window and table.
        name->setObjectName("NAME");
        table.addRecord({"Plan Nord", QDate(2024, 5, 17), QString("Lange Notiz\nzweite Zeile")});
        table.addRecord({"Plan Süd", QDate(2023, 1, 2), QString()});
        window.Use(&table);
        // Drops whatever Use() logged, so that the log starts with the command under test.
        table.calls.clear();
    }
    // Keeps only the four entries about locking and saving, in their logged order, so a test can
    // compare the whole list without depending on other table calls the command makes.
    QStringList lockCalls() const {
        QStringList out;
        for (const QString& c : table.calls)
            if (c == "RLOCK" || c == "COMMIT" || c == "UNLOCK" || c == "SAVERECORD") out << c;
        return out;
    }
};

const char* kLockText = "Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!";

}  // namespace

// A refused lock stops the write but not the view change. UNLOCK follows RLOCK even though nothing
// was granted, and the missing COMMIT is why the field still reads "Plan Nord".
TEST(RecordCommands, ViewTableWithARefusedLockWarnsAndStillShowsTheTable) {
    ModalScript script;
    Fixture f;
    f.table.refuseLock = true;
    f.name->setText("geändert");
    // Member names match without regard to case: "ViewTable" here reaches VIEWTABLE, as "ds_neu"
    // further down reaches DS_NEU.
    EXPECT_TRUE(f.window.InvokeMember("ViewTable"));
    // ASSERT rather than EXPECT, because the lines below index the first request.
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_EQ(script.requests()[0].caption, "Änderungen speichern");
    EXPECT_EQ(script.requests()[0].text, kLockText);
    EXPECT_EQ(script.requests()[0].owner, &f.window);
    EXPECT_EQ(f.lockCalls(), (QStringList{"RLOCK", "UNLOCK"}));
    EXPECT_EQ(f.window.CurrentView(), DataView::Browse);
    EXPECT_EQ(f.table.FieldGetByName("NAME").toString(), "Plan Nord");  // nothing written
}

// COMMIT has to lie between RLOCK and UNLOCK. With the lock granted no box appears, neither on the
// way to the table view nor back to the form.
TEST(RecordCommands, AGrantedLockCommitsTheFormBeforeTheViewChanges) {
    ModalScript script;
    Fixture f;
    f.name->setText("Plan Nordost");
    VIEWTABLE(f.window);
    EXPECT_EQ(f.lockCalls(), (QStringList{"RLOCK", "COMMIT", "UNLOCK"}));
    EXPECT_EQ(f.table.records[0][0].toString(), "Plan Nordost");
    EXPECT_EQ(f.window.Browser()->model()->rowCount(), 2);
    VIEWFORM(f.window);
    EXPECT_EQ(f.window.CurrentView(), DataView::Form);
    EXPECT_TRUE(script.requests().empty());
}

// The table's own save comes last in both halves; the lock only decides whether COMMIT precedes
// it. A refusal therefore gives one box and still a SAVERECORD.
TEST(RecordCommands, SaveRecordCallsTheTablesSaveEvenAfterARefusedLock) {
    ModalScript script;
    Fixture f;
    f.table.refuseLock = true;
    SAVERECORD(f.window);
    EXPECT_EQ(f.lockCalls(), (QStringList{"RLOCK", "UNLOCK", "SAVERECORD"}));
    EXPECT_EQ(script.requests().size(), 1u);
    f.table.refuseLock = false;
    // Without this the second comparison would also see the three calls of the refused attempt.
    f.table.calls.clear();
    f.window.InvokeMember("SAVERECORD");
    EXPECT_EQ(f.lockCalls(), (QStringList{"RLOCK", "COMMIT", "UNLOCK", "SAVERECORD"}));
}

TEST(RecordCommands, DeleteAsksEveryTimeAndDeletesOnlyOnYes) {
    ModalScript script;
    Fixture f;
    // Answers are used up in order: the first question gets No, the second Yes, and the third
    // finds the queue empty.
    script.pushButton(IDNO).pushButton(IDYES);
    DS_DELETE(f.window);
    EXPECT_FALSE(f.table.calls.contains("DELETE"));
    DS_DELETE(f.window);
    EXPECT_TRUE(f.table.Deleted());
    DS_DELETE(f.window);  // unscripted: No
    ASSERT_EQ(script.requests().size(), 3u);
    for (const ModalRequest& r : script.requests()) {
        EXPECT_EQ(r.caption, "Datensatz löschen");
        EXPECT_EQ(r.text, "Sind Sie sicher, daß Sie den markierten Datensatz löschen wollen?");
        EXPECT_EQ(r.style, unsigned(MB_YESNO | MB_ICONQUESTION));
    }
    // Three questions, one Yes, one DELETE.
    EXPECT_EQ(f.table.calls.count("DELETE"), 1);
}

TEST(RecordCommands, CopyAppendsEqualValuesAndStaysOnTheCopy) {
    Fixture f;
    DS_COPY(f.window);
    ASSERT_EQ(f.table.RecCount(), 3);
    EXPECT_EQ(f.table.RecNo(), 3);
    EXPECT_EQ(f.table.records[2], f.table.records[0]);
    // The original has the same name, so this only shows the copy together with the record number
    // 3 checked above.
    EXPECT_EQ(f.name->text(), "Plan Nord");
    // Notification is suspended before the append and the move to the new record, and RESET ends
    // it. Other logged calls are filtered out below, but a repeated or misplaced one of these five
    // still fails the comparison.
    const QStringList expected{"SUSPEND", "APPEND", "NOTIFY 3 (suspended)", "GOTO 3", "RESET"};
    QStringList seen;
    for (const QString& c : f.table.calls)
        if (expected.contains(c)) seen << c;
    EXPECT_EQ(seen, expected);
}

TEST(RecordCommands, ACopyThatCannotAppendSaysSoAndChangesNothing) {
    struct Full : FakeDataServer {
        using FakeDataServer::FakeDataServer;
        bool Append() override {
            calls << "APPEND";
            return false;
        }
    } table{{"NAME", "DATUM", "NOTIZ"}};
    table.addRecord({"Plan Nord", QDate(2024, 5, 17), QString("Lange Notiz")});
    table.addRecord({"Plan Süd", QDate(2023, 1, 2), QString()});
    MyDataWindow window{nullptr};
    window.Use(&table);
    // Starts on the second record, so a command that fell back to the first one would be noticed.
    ASSERT_TRUE(table.GoTo(2));
    const auto before = table.records;
    ModalScript script;
    DS_COPY(window);
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_EQ(script.requests()[0].owner, &window);
    EXPECT_EQ(script.requests()[0].caption, "Datensatz kopieren");
    EXPECT_EQ(script.requests()[0].text, "Der Datensatz konnte nicht kopiert werden!");
    EXPECT_EQ(table.records, before);
    EXPECT_EQ(table.RecNo(), 2);
    // The suspension has to end on the failure path too.
    EXPECT_FALSE(table.NotificationSuspended());
}

TEST(RecordCommands, NewAppendsAndAWindowsOwnMemberWins) {
    Fixture f;
    f.window.InvokeMember("ds_neu");
    EXPECT_EQ(f.table.RecCount(), 3);
    struct Own : MyDataWindow {
        Own() : MyDataWindow(nullptr) {}
        int own = 0;
        // Returning true means the window has dealt with the name, so the library's DS_NEU is not
        // run and the empty table below stays at 0 records. False lets the lookup go on.
        bool OwnMember(const QString& name) override {
            if (name != "DS_NEU") return false;
            ++own;
            return true;
        }
    } w;
    FakeDataServer t({"A"});
    w.Use(&t);
    w.InvokeMember("DS_NEU");
    EXPECT_EQ(w.own, 1);
    EXPECT_EQ(t.RecCount(), 0);
}

namespace {

// A table that refuses, as the engine does, a text with a character its code page lacks.
struct CodePageTable : FakeDataServer {
    using FakeDataServer::FakeDataServer;
    // Only a text containing U+0416 is refused: "Plan Nordost" passes, while the entry typed for
    // ORT fails with a message naming that field.
    platform::Status FieldFits(int pos, const QVariant& value) const override {
        if (value.toString().contains(QChar(0x0416)))
            return platform::Status::failure(
                QStringLiteral("Das Zeichen \"%1\" kann im Feld %2 (Länge 20) nicht gespeichert werden.")
                    .arg(QChar(0x0416), FieldName(pos)));
        return platform::Status::success();
    }
};

}  // namespace

TEST(RecordCommands, AnEntryTheTableRefusesWritesNothingOfTheFormAndSaysSo) {
    struct Case {
        const char* command;
        DataView view;  // the view the window shows afterwards
    };
    // Both commands end on the form: ViewTable does not switch and SaveRecord does not reach the
    // table's save. This differs from a refused lock, after which both go on.
    for (const Case& c : {Case{"ViewTable", DataView::Form}, Case{"SaveRecord", DataView::Form}}) {
        SCOPED_TRACE(c.command);
        ModalScript script;
        CodePageTable table{{"NAME", "ORT"}};
        MyDataWindow window{nullptr};
        auto* name = new QLineEdit(window.Surface());
        name->setObjectName("NAME");
        auto* ort = new QLineEdit(window.Surface());
        ort->setObjectName("ORT");
        table.addRecord({"Plan Nord", "Bonn"});
        window.Use(&table);
        table.calls.clear();
        name->setText("Plan Nordost");
        ort->setText(QString::fromUtf16(u"\u0416ukowka"));
        EXPECT_TRUE(window.InvokeMember(c.command));
        ASSERT_EQ(script.requests().size(), 1u);
        EXPECT_EQ(script.requests()[0].caption, "Änderungen speichern");
        EXPECT_TRUE(
            script.requests()[0].text.startsWith(QString::fromUtf16(u"Das Zeichen \"\u0416\" kann im Feld ORT")))
            << qPrintable(script.requests()[0].text);
        EXPECT_EQ(script.requests()[0].owner, &window);
        EXPECT_FALSE(table.calls.contains("COMMIT"));
        EXPECT_FALSE(table.calls.contains("SAVERECORD"));
        EXPECT_TRUE(table.calls.contains("UNLOCK"));
        // NAME fits and comes before ORT, so writing field by field until the first refusal would
        // leave "Plan Nordost" here. The values have to be checked before the first is written.
        EXPECT_EQ(table.records[0], (QVariantList{"Plan Nord", "Bonn"})) << "not even the name that fits";
        EXPECT_EQ(window.CurrentView(), c.view);
        EXPECT_EQ(ort->text(), QString::fromUtf16(u"\u0416ukowka")) << "the typing stays to be mended";
    }
}

// A record command the table refuses (a record another workstation holds, a table that takes
// no record) says so, with the table's reason, and leaves the records as they were.
TEST(RecordCommands, ADeleteOrNewTheTableRefusesSaysSo) {
    struct Refusing : FakeDataServer {
        using FakeDataServer::FakeDataServer;
        bool Append() override {
            calls << "APPEND";
            return false;
        }
        bool Delete() override {
            calls << "DELETE";
            return false;
        }
        // The command puts this reason in brackets on a second line below its own message.
        QString ErrorText() const override { return QStringLiteral("Der Datensatz ist gesperrt."); }
    } table{{"NAME", "DATUM", "NOTIZ"}};
    table.addRecord({"Plan Nord", QDate(2024, 5, 17), QString("Lange Notiz")});
    MyDataWindow window{nullptr};
    window.Use(&table);
    const auto before = table.records;
    struct Case {
        void (*command)(platform::gui::DataWindow&);
        const char* caption;
        const char* text;
    };
    for (const Case& c : {Case{DS_DELETE, "Datensatz löschen", "Der Datensatz konnte nicht gelöscht werden!"},
                          Case{DS_NEU, "Neuer Datensatz", "Der Datensatz konnte nicht angelegt werden!"}}) {
        ModalScript script;
        // Answers the delete question, without which Delete() would not be called. The refusal is
        // then a second box, which is why the last request is examined and not the first.
        script.pushButton(IDYES);
        c.command(window);
        ASSERT_FALSE(script.requests().empty()) << c.caption;
        const ModalRequest& told = script.requests().back();
        EXPECT_EQ(told.owner, &window);
        EXPECT_EQ(told.caption, c.caption);
        EXPECT_EQ(told.text, QString::fromUtf8(c.text) + "\n(Der Datensatz ist gesperrt.)");
        EXPECT_EQ(table.records, before);
    }
}

// Over a table of the engine: the copy of a record with a date and a memo is a record of the
// table with equal values, and the window stands on it.
TEST(RecordCommands, ACopyOfAStoredRecordIsStoredWithEveryValue) {
    using platform::xbase::Value;
    const QString path = testing_env::scratchDir() + QStringLiteral("/KOPIE.DBF");
    ASSERT_TRUE(
        platform::xbase::Table::create(path, {{"NAME", 'C', 12, 0}, {"AM", 'D', 8, 0}, {"NOTIZ", 'M', 10, 0}}).ok());
    {
        // This server is gone at the end of the block, before another one opens the same file.
        MyServer s(path);
        ASSERT_TRUE(s.Append() && s.FieldPut("NAME", Value("Erster")) && s.FieldPut("AM", Value(QDate(2024, 5, 17))) &&
                    s.FieldPut("NOTIZ", Value(QStringLiteral("Lange Notiz\nzweite Zeile"))) && s.SaveRecord());
        ASSERT_TRUE(s.Append() && s.FieldPut("NAME", Value("Zweiter")) && s.SaveRecord());
    }
    MyServer server(path);
    MyServerDataSource source(server);
    MyDataWindow window{nullptr};
    window.Use(&source);
    // Record 1 is the one with a date and a memo; the second has only a name and would not show
    // whether those are copied.
    ASSERT_TRUE(source.GoTo(1));
    ModalScript script;
    DS_COPY(window);
    EXPECT_TRUE(script.requests().empty());
    EXPECT_EQ(source.RecNo(), 3);
    EXPECT_EQ(server.FieldGetTrim("NAME"), QStringLiteral("Erster"));
    // A second server on the same file reads what was stored, not what the first one still holds
    // in memory.
    MyServer reader(path);
    ASSERT_TRUE(reader.Used());
    EXPECT_EQ(reader.RecCount(), 3u);
    ASSERT_TRUE(reader.GoTo(3));
    EXPECT_EQ(reader.FieldGetTrim("NAME"), QStringLiteral("Erster"));
    EXPECT_EQ(reader.FieldGet("AM").dateValue(), QDate(2024, 5, 17));
    EXPECT_EQ(reader.FieldGet("NOTIZ").textValue(), QStringLiteral("Lange Notiz\nzweite Zeile"));
}
