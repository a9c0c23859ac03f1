/*
 * Sets up save conflicts between two table objects on the same file and checks what saveAsking()
 * asks, reports and stores. The fixture's `own` holds record 3; a test edits it, lets
 * otherStores() save a competing change through a second object, queues the answers in `script`
 * and then calls ask(). The answers have to be queued first because the box is answered inside
 * that call. Afterwards the recorded requests show what was asked, and stored() reads the record
 * through a fresh object.
 */
#include "lib/save_conflict_question.h"

#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/mvserver/my_server_test_fixture.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

using platform::gui::IDCANCEL;
using platform::gui::IDNO;
using platform::gui::IDYES;
using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;
using platform::xbase::Value;

namespace {

const QString kCaption = QStringLiteral("Kundenänderungen");

// The expected text in full, so a changed word or line break shows up as a failure. The
// three-argument arg() replaces all places in one pass: a value that itself holds "%1" is not
// filled in again.
QString questionText(const QString& field, const QString& stored, const QString& own) {
    return QStringLiteral(
               "Das Feld %1 wurde inzwischen an einem anderen Arbeitsplatz geändert.\n\n"
               "Dort gespeichert:\n%2\n\nIhre Eingabe:\n%3\n\n"
               "Soll ich den gespeicherten Wert mit Ihrer Eingabe überschreiben?")
        .arg(field, stored, own);
}

// Record 3 as read by the form's table object `own`; `other` stands for another workstation,
// which has stored its change since.
class SaveConflictQuestion : public mvserver_test::MyServerTest {
protected:
    void SetUp() override {
        MyServerTest::SetUp();
        // A fatal failure in the base SetUp() returns from that function alone, so without this
        // check the table would be opened on a fixture that is not ready.
        if (HasFatalFailure()) return;
        own = std::make_unique<MyServer>(path);
        ASSERT_TRUE(own->SetOrder(0) && own->GoTo(3)) << own->ErrorText().toStdString();
    }
    void TearDown() override {
        // Members are destroyed only after TearDown() has returned; without the reset `own` would
        // still exist while the base class tears down.
        own.reset();
        MyServerTest::TearDown();
    }
    // The other workstation changes NAME (and ZAHL, which is not edited here) and stores it.
    void otherStores(const QString& name, double zahl) {
        MyServer other(path);
        ASSERT_TRUE(other.SetOrder(0) && other.GoTo(3));
        ASSERT_TRUE(other.FieldPut("NAME", Value(name)));
        // A 7 stored this way reads back through stored() as "7.00".
        ASSERT_TRUE(other.FieldPut("ZAHL", Value::number(zahl, 2)));
        ASSERT_TRUE(other.SaveRecord()) << other.ErrorText().toStdString();
    }
    // The save is passed as a callback on the same object that is given as *own, so the question
    // and the save work on one set of edits.
    SaveAsked ask(QWidget* owner) {
        return saveAsking(owner, kCaption, *own, [this] { return own->SaveRecord(); });
    }
    // Opens its own object for each read: `own` may still hold an unsaved edit, which would hide
    // what is really in the table.
    QString stored(const char* field) {
        MyServer check(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(check.SetOrder(0) && check.GoTo(3));
        return check.FieldGetTrim(field);
    }

    std::unique_ptr<MyServer> own;
    QWidget window;
    ModalScript script;
};

TEST_F(SaveConflictQuestion, ASaveWithoutConflictAsksNothing) {
    ASSERT_TRUE(own->FieldPut("NAME", Value("Eigener Name")));
    const SaveAsked asked = ask(&window);
    EXPECT_TRUE(asked.saved);
    EXPECT_FALSE(asked.cancelled);
    EXPECT_FALSE(asked.keptStored);
    EXPECT_TRUE(script.requests().empty());
    EXPECT_EQ(stored("NAME"), QStringLiteral("Eigener Name"));
}

TEST_F(SaveConflictQuestion, ASaveThatFailsForAnotherReasonAsksNothingAndKeepsTheEdit) {
    MyServer holder(path);
    // `holder` lives to the end of the test, so its lock on record 3 is still there when `own`
    // tries to save.
    ASSERT_TRUE(holder.SetOrder(0) && holder.GoTo(3) && holder.RLock());
    ASSERT_TRUE(own->FieldPut("NAME", Value("Eigener Name")));
    const SaveAsked asked = ask(&window);
    EXPECT_FALSE(asked.saved);
    EXPECT_FALSE(asked.cancelled) << "the user chose nothing";
    EXPECT_TRUE(script.requests().empty());
    // Shows that the lock caused the failure; a false `saved` alone would not tell it from a
    // conflict.
    EXPECT_TRUE(own->ErrorText().contains(QStringLiteral("gesperrt"))) << own->ErrorText().toStdString();
    EXPECT_TRUE(own->Changed());
    EXPECT_EQ(stored("NAME"), QStringLiteral("Schulze"));
}

// One field changed on both sides: the box names it with both values, trimmed; the field
// changed only elsewhere (ZAHL) and the one changed only here (NOTIZ) are merged unasked.
TEST_F(SaveConflictQuestion, TheAnswerDecidesWhichValueOfAFieldChangedOnBothSidesIsStored) {
    // The answer given, the three flags expected and what NAME and NOTIZ hold afterwards. After
    // IDCANCEL NOTIZ is unchanged although nobody else touched it: cancelling drops the whole
    // save, not just the disputed field.
    struct Case {
        int answer;
        bool saved, cancelled, keptStored;
        const char* name;
        const char* notiz;
    } cases[] = {
        {IDYES, true, false, false, "Von A", "Notiz von A"},
        {IDNO, true, false, true, "Von B", "Notiz von A"},
        {IDCANCEL, false, true, false, "Von B", "Notiz zu B200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The script serves all three passes; requests left from the pass before would break the
        // count of one box below.
        script.clearRequests();
        ASSERT_TRUE(own->Refresh());
        // Puts the starting values back. After the IDYES pass the table holds "Von A" and 7.00, so
        // the next pass would otherwise edit NAME to the value it already has, and the other
        // workstation's 7 would change nothing.
        ASSERT_TRUE(own->FieldPut("NAME", Value("Schulze")) && own->FieldPut("NOTIZ", Value("Notiz zu B200")) &&
                    own->FieldPut("ZAHL", Value::number(-3.25, 2)) && own->SaveRecord());
        ASSERT_TRUE(own->FieldPut("NAME", Value("Von A")));
        ASSERT_TRUE(own->FieldPut("NOTIZ", Value("Notiz von A")));
        otherStores(QStringLiteral("Von B"), 7);
        script.pushButton(c.answer);

        const SaveAsked asked = ask(&window);
        EXPECT_EQ(asked.saved, c.saved);
        EXPECT_EQ(asked.cancelled, c.cancelled);
        EXPECT_EQ(asked.keptStored, c.keptStored);
        const auto boxes = script.requests(ModalKind::MessageBox);
        // Fatal, because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner.data(), &window);
        EXPECT_EQ(boxes[0].caption, kCaption);
        EXPECT_EQ(boxes[0].text,
                  questionText(QStringLiteral("NAME"), QStringLiteral("Von B"), QStringLiteral("Von A")));
        EXPECT_EQ(boxes[0].style, platform::gui::MB_YESNOCANCEL | platform::gui::MB_ICONQUESTION);
        EXPECT_EQ(stored("NAME"), QString::fromUtf8(c.name));
        EXPECT_EQ(stored("NOTIZ"), QString::fromUtf8(c.notiz));
        // The same for each answer: the other workstation had already stored its 7, and the -3.25
        // that `own` read earlier must not be written over it.
        EXPECT_EQ(stored("ZAHL"), QStringLiteral("7.00"));
        EXPECT_EQ(own->Changed(), c.cancelled) << "cancelled keeps the edits for another try";
    }
}

TEST_F(SaveConflictQuestion, EachFieldChangedOnBothSidesIsAskedAboutInTurn) {
    ASSERT_TRUE(own->FieldPut("NAME", Value("Von A")));
    ASSERT_TRUE(own->FieldPut("ZAHL", Value::number(1.5, 2)));
    otherStores(QStringLiteral("Von B"), 7);
    // Answers are used up in order: No for NAME, then Yes for ZAHL.
    script.pushButton(IDNO).pushButton(IDYES);
    const SaveAsked asked = ask(&window);
    EXPECT_TRUE(asked.saved);
    // One No is enough to set keptStored, even though ZAHL was overwritten in the same save.
    EXPECT_TRUE(asked.keptStored);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, questionText(QStringLiteral("NAME"), QStringLiteral("Von B"), QStringLiteral("Von A")));
    EXPECT_EQ(boxes[1].text, questionText(QStringLiteral("ZAHL"), QStringLiteral("7.00"), QStringLiteral("1.50")));
    EXPECT_EQ(stored("NAME"), QStringLiteral("Von B"));
    EXPECT_EQ(stored("ZAHL"), QStringLiteral("1.50"));
    // The edit of NAME that was answered with No is given up and does not stay pending.
    EXPECT_FALSE(own->Changed());
}

// The form may hold the record's lock for its save; while the user thinks, nobody waits.
TEST_F(SaveConflictQuestion, TheRecordIsNotLockedWhileTheBoxIsOpen) {
    ASSERT_TRUE(own->FieldPut("NAME", Value("Von A")));
    otherStores(QStringLiteral("Von B"), 7);
    // Locked only after otherStores(), whose own save would fail against this lock.
    ASSERT_TRUE(own->RLock()) << own->ErrorText().toStdString();
    bool lockableMeanwhile = false;
    // The callback runs while the box is open. It gives its lock back at once, since the save that
    // follows the Yes needs the record.
    script.push(ModalAnswer::button(IDYES, [&] {
        MyServer other(path);
        lockableMeanwhile = other.SetOrder(0) && other.GoTo(3) && other.RLock();
        (void)other.Unlock();
    }));
    const SaveAsked asked = ask(&window);
    EXPECT_TRUE(lockableMeanwhile);
    EXPECT_TRUE(asked.saved) << own->ErrorText().toStdString();
    EXPECT_EQ(stored("NAME"), QStringLiteral("Von A"));
}

TEST_F(SaveConflictQuestion, AnOwnerGoneWhileTheBoxWasOpenSavesNothing) {
    ASSERT_TRUE(own->FieldPut("NAME", Value("Von A")));
    otherStores(QStringLiteral("Von B"), 7);
    // On the heap without an owner of its own, because the callback deletes it in the middle of
    // ask().
    auto* owner = new QWidget;
    script.push(ModalAnswer::button(IDYES, [&] { delete owner; }));
    const SaveAsked asked = ask(owner);
    EXPECT_FALSE(asked.saved);
    // The button was Yes, yet the result counts as cancelled: the loss of the owner outweighs the
    // answer.
    EXPECT_TRUE(asked.cancelled);
    EXPECT_EQ(stored("NAME"), QStringLiteral("Von B"));
}

}  // namespace
