// The claim of a name: compared whole as the table stores it, checked again under the table's
// lock, refused while another work area holds that lock.
#include "platform/mvserver/name_claim.h"

#include "platform/mvserver/my_server_test_fixture.h"
#include "platform/testing/cdx_leaf_break.h"

#include <gtest/gtest.h>

using platform::mvserver::claimName;
using platform::mvserver::nameHeld;
using platform::mvserver::nameKey;
using platform::mvserver::NameRule;
using platform::xbase::Value;

namespace {

class NameClaim : public mvserver_test::MyServerTest {};

const NameRule kByOrder{QStringLiteral("NAME"), QStringLiteral("NAME")};
const NameRule kByWalk{QStringLiteral("NAME"), QString()};

platform::Status appendName(MyServer& table, const QString& name) {
    if (!table.Append() || !table.FieldPut("NAME", Value(name)) || !table.Commit())
        return platform::Status::failure(table.ErrorText());
    return {};
}

}  // namespace

// Whole names as stored, through Upper, never a prefix; deleted rows hold nothing; the order
// finds what the walk finds.
TEST_F(NameClaim, ANameIsHeldOnlyByARowOfTheWholeNameAsStored) {
    struct Case {
        const char* name;
        bool held;
    };
    const Case cases[] = {
        {"Müller", true},    {"MÜLLER", true},   {"müller   ", true}, {"Müll", false},
        {"Müllerin", false}, {" Müller", false}, {"", false},         {"   ", false},
        {"Weiß", true},      {"WEISS", false},   {"Meier", true},     {"Mei", false},
    };
    MyServer table(path);
    ASSERT_TRUE(table.Used()) << table.ErrorText().toStdString();
    for (const NameRule& rule : {kByOrder, kByWalk})
        for (const Case& c : cases)
            EXPECT_EQ(nameHeld(table, rule, QString::fromUtf8(c.name)), c.held)
                << c.name << " order " << rule.order.toStdString();
    // A name longer than the field meets the stored name it would be cut to.
    EXPECT_EQ(nameKey(table, kByOrder, QStringLiteral("Schulze") + QString(13, u' ') + u'X'),
              QStringLiteral("SCHULZE"));
    NameRule loose = kByWalk;
    loose.leadingBlanksCount = false;
    EXPECT_TRUE(nameHeld(table, loose, QStringLiteral("  Müller")));
    ASSERT_TRUE(table.SetOrder(QStringLiteral("NAME")) && table.SeekExact(Value(QStringLiteral("MEIER"))));
    ASSERT_TRUE(table.Delete() && table.Commit());
    EXPECT_FALSE(nameHeld(table, kByOrder, QStringLiteral("Meier")));
    EXPECT_FALSE(nameHeld(table, kByWalk, QStringLiteral("Meier")));
}

// A row of the name that the caller names as its own (a rename keeping its name) is no clash;
// the caller's order is kept.
TEST_F(NameClaim, TheOwnRowKeepsItsNameAndTheOrderStays) {
    MyServer table(path);
    ASSERT_TRUE(table.SetOrder(QStringLiteral("ID")));
    const auto own = [](MyServer& t) { return t.FieldGetTrim("ID") == u"B200"; };
    EXPECT_FALSE(nameHeld(table, kByOrder, QStringLiteral("SCHULZE"), own));
    EXPECT_TRUE(nameHeld(table, kByOrder, QStringLiteral("Weiß"), own));
    EXPECT_EQ(table.OrderName().toUpper(), QStringLiteral("ID"));
}

// The claim stores only a free name, under the table's lock; a held name is refused with the
// caller's text, and a store that fails leaves nothing behind.
TEST_F(NameClaim, AClaimStoresAFreeNameAndRefusesAHeldOne) {
    platform::xbase::Table::setHideDeleted(true);
    MyServer table(path);
    const std::uint32_t before = table.RecCount();
    bool taken = false;
    bool lockedInStore = false;
    const auto store = [&](const QString& name) {
        return [&table, &lockedInStore, name] {
            // Another work area cannot get the lock while the name is stored.
            MyServer other(table.FullPath());
            lockedInStore = !other.FLock();
            return appendName(table, name);
        };
    };
    const platform::mvserver::NameClaimTexts texts{QStringLiteral("vergeben"), QStringLiteral("gesperrt")};
    const platform::Status held =
        claimName(table, kByOrder, QStringLiteral("schulze "), {}, store(QStringLiteral("Schulze")), texts, &taken);
    EXPECT_TRUE(held.is(platform::ErrorKind::Refused));
    EXPECT_EQ(held.message(), QStringLiteral("vergeben"));
    EXPECT_TRUE(taken);
    EXPECT_EQ(table.RecCount(), before);
    const platform::Status stored =
        claimName(table, kByOrder, QStringLiteral("Schmidt"), {}, store(QStringLiteral("Schmidt")), texts, &taken);
    EXPECT_TRUE(stored.ok()) << stored.message().toStdString();
    EXPECT_FALSE(taken);
    EXPECT_TRUE(lockedInStore);
    EXPECT_EQ(table.RecCount(), before + 1);
    // The lock went with the claim.
    MyServer other(path);
    EXPECT_TRUE(other.FLock());
    other.Unlock();
    const platform::Status failed = claimName(
        table, kByOrder, QStringLiteral("Neu"), {},
        [&table] {
            (void)table.Append();
            (void)table.FieldPut("NAME", Value(QStringLiteral("Neu")));
            return platform::Status(platform::Status::failure(QStringLiteral("geht nicht")));
        },
        texts);
    EXPECT_EQ(failed.message(), QStringLiteral("geht nicht"));
    EXPECT_EQ(table.RecCount(), before + 1);
    EXPECT_FALSE(nameHeld(table, kByOrder, QStringLiteral("Neu")));
}

// While another work area holds the table's lock the claim waits; still held, it is refused
// as held elsewhere and stores nothing.
TEST_F(NameClaim, AClaimWhileAnotherHoldsTheLockIsRefusedAsHeldElsewhere) {
    MyServer table(path);
    MyServer other(path);
    ASSERT_TRUE(other.FLock());
    bool stored = false;
    const platform::Status s = claimName(
        table, kByOrder, QStringLiteral("Schmidt"), {},
        [&] {
            stored = true;
            return platform::Status();
        },
        {QStringLiteral("vergeben"), QStringLiteral("gesperrt")}, nullptr, std::chrono::milliseconds(0));
    EXPECT_TRUE(s.is(platform::ErrorKind::HeldElsewhere));
    EXPECT_EQ(s.message(), QStringLiteral("gesperrt"));
    EXPECT_FALSE(stored);
    other.Unlock();
}

// The rows of a name that cannot be read to their end (the name's tag damaged: a leaf linked
// past the end of its file) are no proof that the name is free: the row behind the break may
// hold it. The look counts the name as held, and the claim refuses without storing.
TEST_F(NameClaim, ANameWhoseRowsCannotBeReadToTheirEndIsNotClaimed) {
    {
        MyServer table(path);
        ASSERT_TRUE(table.Used()) << table.ErrorText().toStdString();
        for (int i = 0; i < 600; ++i) ASSERT_TRUE(appendName(table, QStringLiteral("Meier")).ok());
        ASSERT_TRUE(table.Append() && table.FieldPut("ID", Value(QStringLiteral("LAST"))) &&
                    table.FieldPut("NAME", Value(QStringLiteral("Meier"))) && table.Commit());
        table.Close();
    }
    ASSERT_GT(testing_env::linkLeavesPastTheEnd(path.chopped(4) + QStringLiteral(".CDX")), 0);
    MyServer table(path);
    ASSERT_TRUE(table.Used()) << table.ErrorText().toStdString();
    const std::uint32_t before = table.RecCount();
    // Only the last row of the name is another's.
    const auto own = [](MyServer& t) { return t.FieldGetTrim("ID") != u"LAST"; };
    EXPECT_TRUE(nameHeld(table, kByOrder, QStringLiteral("Meier"), own));
    bool stored = false;
    bool taken = true;
    const platform::Status s = claimName(
        table, kByOrder, QStringLiteral("Meier"), own,
        [&] {
            stored = true;
            return appendName(table, QStringLiteral("Meier"));
        },
        {QStringLiteral("vergeben"), QStringLiteral("gesperrt")}, &taken);
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(stored);
    EXPECT_FALSE(taken) << "a name not seen whole is not said to be taken";
    EXPECT_FALSE(s.message().isEmpty());
    table.Close();
    platform::xbase::Table::setHideDeleted(false);
    MyServer reread(path);
    EXPECT_EQ(reread.RecCount(), before);
    reread.Close();
    // The damaged index is this test's own doing: nothing for the fixture's check to look at.
    ASSERT_TRUE(QFile::remove(path));
}
