/*
 * Drives the buffered table server through MyServer on the fixture's table file and checks what
 * reaches that file, and when. An edit is made in one table object, and a second object on the
 * same path reads the stored record, because the editing object answers from its own buffer. Two
 * objects open side by side also act as competing work areas for locks, conflicts and deletions.
 * The tests count on the fixture's starting rows: four records, with Müller in record 1 and Meier
 * in record 2. SetOrder(0) makes Skip follow record numbers instead of an index.
 */
#include "platform/mvserver/db_buffered_server.h"

#include "platform/mvserver/my_server.h"
#include "platform/mvserver/my_server_test_fixture.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using mvserver_test::MyServerTest;
using platform::xbase::Value;
namespace mvs = platform::mvserver;

namespace {

class Recorder : public mvs::ServerObserver {
public:
    // Codes are kept in order of arrival, so comparing the whole vector catches a missing, doubled
    // or reordered notification, not just a wrong one.
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// A stored value as another table object sees it.
QString storedName(const QString& path, std::uint32_t recno) {
    // A fresh object has an empty buffer, so the answer can only come from the table. The checks
    // here are EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    MyServer other(path);
    EXPECT_TRUE(other.Used()) << other.ErrorText().toStdString();
    EXPECT_TRUE(other.GoTo(recno));
    return other.FieldGetTrim("NAME");
}

TEST_F(MyServerTest, EditsStayInTheBufferUntilSaved) {
    MyServer s(path);
    ASSERT_TRUE(s.SetOrder(0));
    ASSERT_TRUE(s.GoTo(2));
    EXPECT_FALSE(s.Changed());
    ASSERT_TRUE(s.FieldPut("NAME", Value("Neu")));
    EXPECT_TRUE(s.Changed());
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Neu"));
    // The same field is read twice at this point: the editing object answers "Neu" from its buffer
    // while the table still holds "Meier".
    EXPECT_EQ(storedName(path, 2), QStringLiteral("Meier"));
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    EXPECT_FALSE(s.Changed());
    EXPECT_EQ(storedName(path, 2), QStringLiteral("Neu"));
    // SaveRecord let go of the lock it needed.
    MyServer other(path);
    EXPECT_TRUE(other.RLock(2)) << other.ErrorText().toStdString();
}

// Taking a lock is no save: a caller looks at the table under it (a name's check) before it
// decides whether the edits are written, and drops them when they are not.
TEST_F(MyServerTest, ALockWritesNoEditOfTheBuffer) {
    // Both kinds of lock go through the same steps, since either one could be the place where a
    // pending edit slips into the table.
    const struct {
        const char* what;
        std::function<bool(MyServer&)> lock;
    } cases[] = {{"record lock", [](MyServer& s) { return s.RLock(); }},
                 {"file lock", [](MyServer& s) { return s.FLock(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MyServer s(path);
        ASSERT_TRUE(s.SetOrder(0) && s.GoTo(2));
        ASSERT_TRUE(s.FieldPut("NAME", Value("Erst geprüft")));
        ASSERT_TRUE(c.lock(s)) << s.ErrorText().toStdString();
        EXPECT_TRUE(s.Changed());
        EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Erst geprüft"));
        EXPECT_EQ(storedName(path, 2), QStringLiteral("Meier"));
        // Dropped under the lock: the unlock writes nothing.
        ASSERT_TRUE(s.Refresh());
        // The order matters: Unlock writes a pending buffer, so releasing before Refresh would
        // store the edit that is meant to be dropped.
        ASSERT_TRUE(s.Unlock());
        EXPECT_EQ(storedName(path, 2), QStringLiteral("Meier"));
        // Kept: the save writes it under the lock.
        ASSERT_TRUE(s.FieldPut("NAME", Value("Geschrieben")));
        ASSERT_TRUE(c.lock(s)) << s.ErrorText().toStdString();
        ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
        // SaveRecord gives back the caller's record lock; the file lock of the second case is
        // released here.
        ASSERT_TRUE(s.Unlock());
        EXPECT_EQ(storedName(path, 2), QStringLiteral("Geschrieben"));
        // Puts the original name back, because the next case again expects "Meier" in the table
        // before its own save.
        ASSERT_TRUE(s.FieldPut("NAME", Value("Meier")) && s.SaveRecord());
    }
}

TEST_F(MyServerTest, RefreshDropsEditsAndReadsTheStoredRecord) {
    MyServer s(path);
    ASSERT_TRUE(s.SetOrder(0));
    ASSERT_TRUE(s.GoTo(1));
    ASSERT_TRUE(s.FieldPut("NAME", Value("Verworfen")));
    // A second edited field shows that Refresh empties the whole buffer and not only the field put
    // last.
    ASSERT_TRUE(s.FieldPut("OK", Value(true)));
    ASSERT_TRUE(s.Refresh());
    EXPECT_FALSE(s.Changed());
    EXPECT_EQ(s.FieldGetTrim("NAME"), QStringLiteral("Müller"));
    EXPECT_FALSE(s.FieldGet("OK").logicalValue());
    // A move writes whatever is still pending. If Refresh had only hidden the edit, this Skip
    // would carry "Verworfen" into record 1 and the next check would find it.
    ASSERT_TRUE(s.Skip(1));
    EXPECT_EQ(storedName(path, 1), QStringLiteral("Müller"));
}

TEST_F(MyServerTest, MovingWritesTheBuffer) {
    MyServer s(path);
    ASSERT_TRUE(s.SetOrder(0));
    ASSERT_TRUE(s.GoTo(4));
    ASSERT_TRUE(s.FieldPut("NAME", Value("Bewegt")));
    // No save is called: GoTop itself has to write record 4 before the pointer leaves it.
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
    // FieldGet answers the full field width, so a blank NAME is twenty spaces and not an empty
    // text.
    EXPECT_EQ(s.FieldGet("NAME").textValue(), QString(20, QLatin1Char(' ')));
    ASSERT_TRUE(s.FieldPut("ID", Value("D400")));
    // The pending record is not counted: the table still has 4 records although the buffer already
    // holds a fifth.
    EXPECT_EQ(s.RecCount(), 4u);
    // Refresh drops the appended record and goes back to the one before it.
    ASSERT_TRUE(s.Refresh());
    EXPECT_EQ(s.RecCount(), 4u);
    // The append started from record 2, so dropping it must lead back there and not to the end of
    // the table.
    EXPECT_EQ(s.RecNo(), 2u);
    EXPECT_EQ(s.FieldGetTrim("ID"), QStringLiteral("A1000"));

    ASSERT_TRUE(s.Append());
    ASSERT_TRUE(s.FieldPut("ID", Value("D400")));
    ASSERT_TRUE(s.FieldPut("NOTIZ", Value("Memo des neuen Satzes")));
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    EXPECT_EQ(s.RecCount(), 5u);
    // After the write the pointer stays on the new record, which now has its real number: 4 stored
    // records plus this one give 5.
    EXPECT_EQ(s.RecNo(), 5u);
    MyServer other(path);
    // No natural order is set here, so the seek uses the order the object opens with. It finds the
    // record only if the save also entered the new key there.
    ASSERT_TRUE(other.Seek(Value("D400")));
    EXPECT_EQ(other.FieldGetTrim("NOTIZ"), QStringLiteral("Memo des neuen Satzes"));
    EXPECT_TRUE(other.RLock()) << "the saved record stayed locked";
}

TEST_F(MyServerTest, FieldPutRefusals) {
    MyServer s(path);
    // FieldRef converts implicitly from a name or a position, so one list can hold wrong types, a
    // missing name, the position 99 and values that do not fit. "A100000000X" has 11 characters
    // for a field of 10.
    struct Case {
        FieldRef field;
        Value value;
    } cases[] = {{"ZAHL", Value("zwölf")},
                 {"NAME", Value(12)},
                 {"DATUM", Value(true)},
                 {"OK", Value("J")},
                 {"FEHLT", Value("x")},
                 {99, Value("x")},
                 // Values the field cannot hold whole: refused before anything is stored.
                 {"ID", Value("A100000000X")},
                 {"ZAHL", Value::number(123456.5, 2)},
                 {"ZAHL", Value::number(std::nan(""), 2)}};
    for (const Case& c : cases) {
        EXPECT_FALSE(s.FieldPut(c.field, c.value)) << c.field.name.toStdString() << c.field.position;
        EXPECT_FALSE(s.ErrorText().isEmpty());
    }
    // None of the nine refusals may count as an edit; otherwise the next move would try to write a
    // record nobody changed.
    EXPECT_FALSE(s.Changed());
    ASSERT_FALSE(s.FieldPut("ID", Value("A100000000X")));
    EXPECT_TRUE(s.ErrorText().contains(QStringLiteral("Feld ID (Länge 10)"))) << s.ErrorText().toStdString();
    // Only trailing blanks exceed the width here: the text itself fills exactly 10 characters, so
    // nothing is lost by cutting the rest.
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
    // The append already holds an accepted NAME when this put is refused, so the buffer is half
    // filled when Refresh drops it.
    EXPECT_FALSE(s.FieldPut("ZAHL", Value::number(1e9, 2)));
    ASSERT_TRUE(s.Refresh());
    EXPECT_EQ(s.RecCount(), 4u);
    ASSERT_TRUE(s.Append());
    ASSERT_TRUE(s.FieldPut("ID", Value("E500")));
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    EXPECT_EQ(s.RecCount(), 5u);
    MyServer other(path);
    EXPECT_TRUE(other.SeekExact(Value("E500")));
    // The second append has to start from blanks. Finding "Halb" would mean that the dropped row
    // was stored or that its NAME leaked into the new one.
    EXPECT_FALSE(other.Locate(QStringLiteral("TRIM(NAME) == 'Halb'")));
}

TEST_F(MyServerTest, SaveFailsWhileAnotherHolderHasTheLockAndKeepsTheEdit) {
    MyServer holder(path);
    MyServer s(path);
    ASSERT_TRUE(holder.SetOrder(0) && s.SetOrder(0));
    ASSERT_TRUE(holder.GoTo(3) && s.GoTo(3));
    ASSERT_TRUE(holder.RLock());
    // An edit needs no lock, so the put succeeds while another object holds the record; only the
    // write has to wait.
    ASSERT_TRUE(s.FieldPut("NAME", Value("Wartet")));
    EXPECT_FALSE(s.SaveRecord());
    EXPECT_TRUE(s.ErrorText().contains(QStringLiteral("gesperrt"))) << s.ErrorText().toStdString();
    EXPECT_EQ(s.LastStatus().kind(), platform::ErrorKind::HeldElsewhere) << "a caller may wait for it";
    EXPECT_FALSE(s.RLock());
    EXPECT_EQ(s.LastStatus().kind(), platform::ErrorKind::HeldElsewhere);
    EXPECT_TRUE(s.Changed());
    EXPECT_FALSE(s.Skip(1)) << "a move must not drop the edit";
    EXPECT_EQ(s.RecNo(), 3u);
    // The holder changes another field meanwhile; only our field goes over its record.
    ASSERT_TRUE(holder.FieldPut("ZAHL", Value::number(9.5, 2)));
    // This save also releases the holder's record lock, which is what lets the next save of s
    // succeed.
    ASSERT_TRUE(holder.SaveRecord());
    // The write re-reads the record under its own lock and puts only NAME over it. The holder's
    // 9.5 in ZAHL therefore survives, and NAME is no conflict because the holder never changed it.
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    MyServer check(path);
    ASSERT_TRUE(check.SetOrder(0) && check.GoTo(3));
    EXPECT_EQ(check.FieldGetTrim("NAME"), QStringLiteral("Wartet"));
    EXPECT_EQ(check.FieldGet("ZAHL").numberValue(), 9.5);
}

TEST_F(MyServerTest, ABufferHoldingARefusedPutIsWrittenOnlyByTheCallersSave) {
    const QString outsideCodePage = QString::fromUtf16(u"Plan_Łódź");
    // Each step must succeed and leave no buffer behind. Append alone would end with a new pending
    // record, so its case also drops that one; without the Refresh the later check of Changed()
    // would fail.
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
            // The name has letters the table's code page cannot hold, so it is refused while the
            // ID before it was accepted.
            ASSERT_FALSE(s.FieldPut("NAME", Value(outsideCodePage)));
            EXPECT_TRUE(s.PutRefused());
            EXPECT_TRUE(c.run(s)) << c.step << ": " << s.ErrorText().toStdString();
        }
        // Opened only after the block has destroyed s, so the count also covers anything its
        // destructor might have written.
        MyServer check(path);
        EXPECT_EQ(check.RecCount(), 4u) << c.step << ": the pending append was written";
        EXPECT_FALSE(check.SeekExact(Value("D400"))) << c.step;
        // An edit of a stored record beside a refused put stays out of the record too.
        {
            MyServer s(path);
            ASSERT_TRUE(s.GoTo(2));
            ASSERT_TRUE(s.FieldPut("NAME", Value("Halbe Änderung")));
            // One refused put marks the whole buffer. The NAME edit was accepted and would be
            // stored by a plain move, yet it has to be dropped along with the refused number.
            ASSERT_FALSE(s.FieldPut("ZAHL", Value::number(1e9, 2)));
            EXPECT_TRUE(c.run(s)) << c.step << ": " << s.ErrorText().toStdString();
            // After the Close case the object is no longer open, so its buffer is asked about only
            // while Used() is true.
            if (s.Used()) EXPECT_FALSE(s.Changed()) << c.step << ": the buffer was kept for another record";
        }
        EXPECT_EQ(storedName(path, 2), QStringLiteral("Meier")) << c.step;
    }
    // The caller's own save, once it has looked, writes what was accepted.
    MyServer s(path);
    ASSERT_TRUE(s.Append());
    ASSERT_TRUE(s.FieldPut("ID", Value("D400")));
    ASSERT_FALSE(s.FieldPut("NAME", Value(outsideCodePage)));
    // The save stores the accepted ID; NAME stays blank in the new record because the refused
    // value never entered the buffer.
    ASSERT_TRUE(s.SaveRecord()) << s.ErrorText().toStdString();
    EXPECT_FALSE(s.PutRefused());
    EXPECT_EQ(s.RecCount(), 5u);
    // Once written, the next buffer moves as any other.
    ASSERT_TRUE(s.FieldPut("NAME", Value("Neu")));
    // The save cleared the mark of the refused put. Were it still set, this move would drop "Neu"
    // instead of writing it.
    ASSERT_TRUE(s.GoTop());
    EXPECT_EQ(storedName(path, 5), QStringLiteral("Neu"));
}

// Nobody saved what a close or a destruction finds in the buffer: neither writes it, neither an
// edit of a stored record nor a pending append; the edit's record keeps its lock free.
TEST_F(MyServerTest, CloseAndDestructionNeverWriteTheBuffer) {
    struct Case {
        const char* end;
        // The pointer is passed by reference so that the destructor case can destroy the object
        // itself, at the same point where the other case closes it.
        std::function<void(std::unique_ptr<MyServer>&)> run;
    } cases[] = {
        {"Close", [](std::unique_ptr<MyServer>& s) { EXPECT_TRUE(s->Close()) << s->ErrorText().toStdString(); }},
        {"destructor", [](std::unique_ptr<MyServer>& s) { s.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        {
            auto s = std::make_unique<MyServer>(path);
            ASSERT_TRUE(s->SetOrder(0) && s->GoTo(2));
            ASSERT_TRUE(s->FieldPut("NAME", Value("Nie gespeichert")));
            c.run(s);
        }
        EXPECT_EQ(storedName(path, 2), QStringLiteral("Meier"));
        {
            auto s = std::make_unique<MyServer>(path);
            ASSERT_TRUE(s->Append());
            ASSERT_TRUE(s->FieldPut("ID", Value("F600")));
            c.run(s);
        }
        MyServer check(path);
        EXPECT_EQ(check.RecCount(), 4u) << "the pending append was written";
        EXPECT_FALSE(check.SeekExact(Value("F600")));
        // A lock left behind by the discarded edit would make this fail.
        EXPECT_TRUE(check.RLock(2)) << check.ErrorText().toStdString();
    }
}

// The program hides deleted records: a save (or a move that writes) finding its record deleted
// since it was read, at another work area or by this object's own earlier work, writes nothing
// into the deleted row, says so, and keeps the buffer until its owner drops it.
TEST_F(MyServerTest, AWriteThatFindsItsRecordDeletedIsRefusedAndKeepsTheBuffer) {
    // The setting is static and not tied to one table object, so it has to be false again when the
    // test ends.
    platform::xbase::Table::setHideDeleted(true);
    struct Case {
        const char* write;
        std::function<bool(MyServer&)> run;
    } cases[] = {
        {"SaveRecord", [](MyServer& s) { return s.SaveRecord(); }},
        {"Commit", [](MyServer& s) { return s.Commit(); }},
        {"Skip", [](MyServer& s) { return s.Skip(1); }},
        {"SaveRecord under the caller's lock", [](MyServer& s) { return s.RLock() && s.SaveRecord(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        MyServer s(path);
        ASSERT_TRUE(s.SetOrder(0) && s.GoTo(2));
        ASSERT_TRUE(s.FieldPut("NAME", Value("Weg")));
        {
            // The deleting object is closed before the write is tried, so a lock of its own cannot
            // be the reason for the failure.
            MyServer other(path);
            ASSERT_TRUE(other.SetOrder(0) && other.GoTo(2));
            ASSERT_TRUE(other.Delete()) << other.ErrorText().toStdString();
        }
        EXPECT_FALSE(c.run(s));
        EXPECT_TRUE(s.ErrorText().contains(QStringLiteral("inzwischen gelöscht"))) << s.ErrorText().toStdString();
        EXPECT_TRUE(s.Changed());
        EXPECT_EQ(s.RecNo(), 2u);
        // Refresh must come before the Unlock: unlocking writes the buffer and would run into the
        // deleted record again. The Unlock then clears the way for the lock taken below.
        ASSERT_TRUE(s.Refresh());
        s.Unlock();
        // Record 2 is still marked deleted, so hiding is switched off while its stored name is
        // read and the deletion is taken back.
        platform::xbase::Table::setHideDeleted(false);
        EXPECT_EQ(storedName(path, 2), QStringLiteral("Meier"));
        {
            MyServer back(path);
            // Recalls the record so that the next case again starts from an undeleted record 2.
            ASSERT_TRUE(back.SetOrder(0) && back.GoTo(2) && back.RLock() && back.Recall());
            back.Unlock();
        }
        platform::xbase::Table::setHideDeleted(true);
    }
    platform::xbase::Table::setHideDeleted(false);
}

TEST_F(MyServerTest, EachPutStartsWithAClearError) {
    MyServer s(path);
    ASSERT_FALSE(s.FieldPut("NAME", Value(QString::fromUtf16(u"Łódź"))));
    EXPECT_TRUE(s.ErrorText().contains(QStringLiteral("Ł"))) << s.ErrorText().toStdString();
    // The success must wipe the message of the refused put before it; a caller that looks at
    // ErrorText() would otherwise report a failure for a value that was accepted.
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
        // Both rounds need the same starting values, and the first one changes them. The resetting
        // object lives only inside the lambda, so it is gone before a and b open the table.
        ASSERT_TRUE([&] {
            MyServer reset(path);
            return reset.SetOrder(0) && reset.GoTo(3) && reset.FieldPut("NAME", Value("Schulze")) &&
                   reset.FieldPut("ZAHL", Value::number(-3.25, 2)) && reset.FieldPut("NOTIZ", Value("Notiz zu B200")) &&
                   reset.SaveRecord();
        }());
        MyServer a(path);
        MyServer b(path);
        ASSERT_TRUE(a.SetOrder(0) && b.SetOrder(0));
        // Both must read before B saves. If A read later, it would start from B's values and there
        // would be nothing to conflict.
        ASSERT_TRUE(a.GoTo(3) && b.GoTo(3));  // both read the record
        ASSERT_TRUE(b.FieldPut("NAME", Value("Von B")));
        ASSERT_TRUE(b.FieldPut("ZAHL", Value::number(7, 2)));
        ASSERT_TRUE(b.SaveRecord());
        ASSERT_TRUE(a.FieldPut("NAME", Value("Von A")));
        ASSERT_TRUE(a.FieldPut("NOTIZ", Value("Notiz von A")));
        ASSERT_TRUE(a.FieldPut("ZAHL", Value::number(-3.25, 2)));  // put as read: not a change of A's
        // NAME was read as "Schulze", is stored as "Von B" and held as "Von A": changed on both
        // sides, so the write stops. ZAHL was read and put as -3.25 and is now 7, a change of B's
        // alone. NOTIZ was changed only by A. Just one conflict is left.
        EXPECT_FALSE(a.SaveRecord());
        EXPECT_TRUE(a.ErrorText().contains(QStringLiteral("NAME"))) << a.ErrorText().toStdString();
        EXPECT_TRUE(a.Changed()) << "the edits stay for the question";
        EXPECT_FALSE(a.Skip(1)) << "a move must not write over the other's value either";
        const std::vector<FieldConflict> conflicts = a.Conflicts();
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_EQ(conflicts[0].field, QStringLiteral("NAME"));
        // The stored text comes padded to the field width and is trimmed for the comparison; the
        // buffer's own text is still as it was put.
        EXPECT_EQ(conflicts[0].stored.textValue().trimmed(), QStringLiteral("Von B"));
        EXPECT_EQ(conflicts[0].own.textValue(), QStringLiteral("Von A"));
        EXPECT_EQ(storedName(path, 3), QStringLiteral("Von B")) << "nothing was written";
        // The lower-case name checks that the field is found regardless of case. The answer covers
        // this field only, and the save that follows still merges the other two.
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
    // A moved to the record before B stored 10. The lock re-reads it, so the total is 10 and the
    // put 11. The value remembered for the comparison is then also 10, which matches the table,
    // and the save goes through.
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
    // The cases run in this order on one object, each starting where the one before left it: Skip
    // goes back from the last record, Refresh drops the edit of FieldPut, and Delete meets the
    // record Append left pending. Every operation must send exactly one code, whatever it does
    // inside.
    struct Case {
        const char* what;
        std::function<bool()> op;
        std::vector<int> codes;
    } cases[] = {
        {"GoTop", [&] { return s.GoTop(); }, {mvs::NOTIFYGOTOP}},
        {"GoBottom", [&] { return s.GoBottom(); }, {mvs::NOTIFYGOBOTTOM}},
        {"Skip", [&] { return s.Skip(-1); }, {mvs::NOTIFYRECORDCHANGE}},
        {"GoTo", [&] { return s.GoTo(1); }, {mvs::NOTIFYRECORDCHANGE}},
        {"Seek", [&] { return s.Seek(Value("B")); }, {mvs::NOTIFYRECORDCHANGE}},
        {"FieldPut", [&] { return s.FieldPut("NAME", Value("X")); }, {mvs::NOTIFYFIELDCHANGE}},
        {"Refresh", [&] { return s.Refresh(); }, {mvs::NOTIFYRECORDCHANGE}},
        {"Append", [&] { return s.Append(); }, {mvs::NOTIFYAPPEND}},
        {"Delete", [&] { return s.Delete(); }, {mvs::NOTIFYDELETE}},
        {"Notify",
         [&] {
             s.Notify(mvs::NOTIFYCOMPLETION);
             return true;
         },
         {mvs::NOTIFYCOMPLETION}},
    };
    for (const Case& c : cases) {
        r.codes.clear();
        EXPECT_TRUE(c.op()) << c.what << ": " << s.ErrorText().toStdString();
        EXPECT_EQ(r.codes, c.codes) << c.what;
    }
    // Suspended (and nested): silent until the last reset.
    r.codes.clear();
    // Two suspensions need two resets. After the first reset one is still in force, so neither the
    // Skip nor the direct Notify may be heard.
    s.SuspendNotification();
    s.SuspendNotification();
    EXPECT_TRUE(s.GoTop());
    s.ResetNotification();
    EXPECT_TRUE(s.Skip(1));
    s.Notify(mvs::NOTIFYCOMPLETION);
    EXPECT_TRUE(r.codes.empty());
    s.ResetNotification();
    s.ResetNotification();  // one too many does no harm
    // Heard again, which also shows that the surplus reset did not upset the count.
    EXPECT_TRUE(s.GoTop());
    EXPECT_EQ(r.codes, std::vector<int>{mvs::NOTIFYGOTOP});
    r.codes.clear();
    s.DetachObserver(&r);
    EXPECT_TRUE(s.GoBottom());
    EXPECT_TRUE(r.codes.empty());
    // Attached again only for the Close. The list is empty at this point, so the comparison proves
    // that closing sends its one code and nothing else.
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
    // A save at another object does not reach this one by itself; it keeps answering the record as
    // it read it until something makes it read again.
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
    // Still only the code of the first Notify, although the second one did re-read the record.
    EXPECT_EQ(r.codes.size(), 1u);
}

}  // namespace
