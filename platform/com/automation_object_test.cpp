// Calls on automation objects of this process: member look-up, kinds, argument checks,
// deferred answers, and the client handle's in-process path.
#include "platform/com/automation_object.h"
#include "platform/com/automation_client.h"
#include "platform/com/malformed_calls.h"

#include <gtest/gtest.h>

#include <QTimer>

using platform::Result;
using namespace platform::com;

namespace {

// Offers one member for each path through invoke(): a method with limits, a writable property, a
// read-only indexed property, a deferred method and a method without limits.
class Sample : public AutomationObject {
public:
    Sample() {
        // Takes one or two arguments but reads only the first, so both too few (0) and too many
        // (3) can be tested.
        addMethod(
            QStringLiteral("GetSystemInfo"),
            [](CallContext& c) -> Result<Variant> { return Variant(QStringLiteral("info:") + c.arg(0).text()); }, 1, 2);
        addProperty(
            QStringLiteral("DefaultFilePath"), [this](CallContext&) -> Result<Variant> { return Variant(path_); },
            [this](CallContext& c) -> Result<Variant> {
                // invoke() checks only the number of arguments; types are the member's own task.
                // Checking before the assignment keeps the old path when a put fails.
                if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
                path_ = c.arg(0).text();
                return Variant(path_);
            });
        // One index argument and no setter: a get with 4 answers 40, and a put is an unknown
        // member whatever its arguments.
        addProperty(
            QStringLiteral("Item"), [](CallContext& c) -> Result<Variant> { return Variant(c.arg(0).integer() * 10); },
            {}, 1);
        addMethod(
            QStringLiteral("Later"),
            [](CallContext& c) -> Result<Variant> {
                DeferredReply reply = c.defer();
                // The lambda owns a copy of the handle and is mutable because finish() is not
                // const. The timer fires only once an event loop runs, which is after this member
                // has returned.
                QTimer::singleShot(0, [reply]() mutable { reply.finish(Variant(QStringLiteral("done"))); });
                return Variant(QStringLiteral("ignored"));
            },
            0, 0);
        // Keeps the default limits, zero to any number of arguments.
        addMethod(QStringLiteral("Count"), [](CallContext& c) -> Result<Variant> { return Variant(c.argCount()); });
    }
    QString path_;
};

// Only the first spelling matches the name as entered; the other three are found through the
// lower-cased key.
TEST(AutomationObject, MemberNamesAreFoundWithoutRegardToCase) {
    Sample s;
    for (const char* name : {"GetSystemInfo", "getsysteminfo", "GETSYSTEMINFO", "gEtSyStEmInFo"}) {
        Result<Variant> r = s.dispatch(QString::fromLatin1(name), CallKind::Method, {Variant("DBK")});
        ASSERT_TRUE(r.ok()) << name << ": " << qPrintable(r.message());
        EXPECT_EQ(r.value().text(), QStringLiteral("info:DBK")) << name;
    }
    // Look-ups in other spellings leave the listed name as it was entered.
    EXPECT_EQ(s.memberNames().first(), QStringLiteral("GetSystemInfo"));
}

// A member entered again under another spelling replaces the first under every spelling.
TEST(AutomationObject, AMemberEnteredAgainInAnotherCaseReplacesTheFirst) {
    AutomationObject o;
    o.addMethod(QStringLiteral("Count"),
                [](CallContext&) -> Result<Variant> { return Variant(QStringLiteral("first")); });
    o.addMethod(QStringLiteral("COUNT"),
                [](CallContext&) -> Result<Variant> { return Variant(QStringLiteral("second")); });
    // "count" was never entered, so it also proves that the lower-cased key leads to the
    // replacement.
    for (const char* name : {"Count", "COUNT", "count"}) {
        Result<Variant> r = o.dispatch(QString::fromLatin1(name), CallKind::Method, {});
        ASSERT_TRUE(r.ok()) << name << ": " << qPrintable(r.message());
        EXPECT_EQ(r.value().text(), QStringLiteral("second")) << name;
    }
    // The replacement takes over the old entry, so one name is left, in the latest spelling.
    EXPECT_EQ(o.memberNames(), QStringList{QStringLiteral("COUNT")});
}

// Each row breaks one rule and keeps the others, so that its failure has a single cause. The put
// of 42 has the right count and is refused by the setter; the put on "Item" has the two arguments
// an indexed put would need and fails only for want of a setter; kind 7 goes to a member that
// exists.
TEST(AutomationObject, MalformedCallsFailWithTheirReason) {
    Sample s;
    testsupport::expectEachFails(
        {
            {"NoSuchThing", CallKind::Method, {}, "kennt das Element „NoSuchThing“ nicht"},
            {"GetSystemInfo", CallKind::Method, {}, "Falsche Anzahl"},
            {"GetSystemInfo", CallKind::Method, {Variant(1), Variant(2), Variant(3)}, "Falsche Anzahl"},
            {"DefaultFilePath",
             CallKind::Put,
             {Variant(42)},
             "Argument 1 von „DefaultFilePath“ hat einen falschen Typ"},
            {"DefaultFilePath", CallKind::Put, {}, "Falsche Anzahl"},
            {"Item", CallKind::Put, {Variant(1), Variant(2)}, "kennt das Element"},  // read-only
            {"Item", CallKind::Get, {}, "Falsche Anzahl"},
            {"Count", static_cast<CallKind>(7), {}, "Ungültiger Aufruf"},
        },
        [&s](const QString& member, CallKind kind, const VariantList& args) { return s.dispatch(member, kind, args); });
}

TEST(AutomationObject, KindsAreLenientLikeComClients) {
    Sample s;
    // A method call on a property reads it; a get of a method calls it.
    ASSERT_TRUE(s.dispatch("DefaultFilePath", CallKind::Put, {Variant("Z:\\DATEN\\")}).ok());
    EXPECT_EQ(s.dispatch("DefaultFilePath", CallKind::Method, {}).value().text(), QStringLiteral("Z:\\DATEN\\"));
    // The lower-case name adds the look-up by key to the lenient get.
    EXPECT_EQ(s.dispatch("count", CallKind::Get, {}).value().integer(), 0);
    // The getter receives the index as its argument 0: 4 * 10 = 40.
    EXPECT_EQ(s.dispatch("Item", CallKind::Get, {Variant(4)}).value().integer(), 40);
}

TEST(AutomationObject, MissingArgumentsAreDistinctFromEmptyText) {
    Sample s;
    // A context can be built without an object, as arg() needs only the argument list.
    CallContext call("x", CallKind::Method, {Variant(QString()), Variant::missing()});
    EXPECT_TRUE(call.arg(0).isText());
    EXPECT_TRUE(call.arg(1).isMissing());
    EXPECT_TRUE(call.arg(5).isMissing());  // beyond the end
    EXPECT_FALSE(Variant(QString()) == Variant::missing());
    EXPECT_FALSE(Variant() == Variant::missing());
    // Missing arguments still take their places in the list, so two of them count as 2.
    EXPECT_EQ(s.dispatch("Count", CallKind::Method, {Variant::missing(), Variant::missing()}).value().integer(), 2);
}

// dispatch() must wait in its event loop here, since the timer cannot fire before. The text
// "ignored" that the member returns must not reach the caller.
TEST(AutomationObject, DeferredAnswerArrivesAfterTheMemberReturned) {
    Sample s;
    Result<Variant> r = s.dispatch("Later", CallKind::Method, {});
    ASSERT_TRUE(r.ok()) << qPrintable(r.message());
    EXPECT_EQ(r.value().text(), QStringLiteral("done"));
}

// A put followed by a get shows that the handle works on this very object, not on a copy. The last
// three checks fail for different reasons: an unknown member, a Variant without an object, and a
// null handle.
TEST(AutomationObject, ClientHandleOfALocalObjectCallsItDirectly) {
    Sample s;
    Result<AutomationClient> c = AutomationClient::fromVariant(Variant(static_cast<AutomationObject*>(&s)));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->call("GetSystemInfo", "SYS").value().text(), QStringLiteral("info:SYS"));
    ASSERT_TRUE(c->put("DefaultFilePath", "Z:\\X\\").ok());
    EXPECT_EQ(c->get("DefaultFilePath").value().text(), QStringLiteral("Z:\\X\\"));
    EXPECT_FALSE(c->call("Nope").ok());
    EXPECT_FALSE(AutomationClient::fromVariant(Variant("text")).ok());
    EXPECT_FALSE(AutomationClient().call("GetSystemInfo").ok());
}

// The object is made with new so that it can be deleted while the Variant and the handle still
// refer to it; neither keeps it alive.
TEST(AutomationObject, ReferenceToADeletedObjectFailsInsteadOfCrashing) {
    auto* s = new Sample;
    Variant ref(static_cast<AutomationObject*>(s));
    AutomationClient c = AutomationClient::fromVariant(ref).value();
    delete s;
    EXPECT_FALSE(c.call("Count").ok());
}

TEST(Variant, AccessorsAnswerOnlyTheirOwnType) {
    const QDate d(2026, 12, 15);
    EXPECT_EQ(Variant(d).date(), d);
    // 2^40 does not fit into 32 bits, so a narrowing anywhere on the way would show.
    EXPECT_EQ(Variant(qint64(1) << 40).integer(), qint64(1) << 40);
    EXPECT_EQ(Variant(7).number(), 7.0);
    // An integer can be read as a number (7 gives 7.0), but not the reverse: 1.5 answers 0 rather
    // than a rounded 1 or 2, and the text "1" is not parsed.
    EXPECT_EQ(Variant(1.5).integer(), 0);
    EXPECT_EQ(Variant("1").integer(), 0);
    EXPECT_TRUE(Variant(true).logical());
    EXPECT_EQ(Variant(VariantList{Variant(1), Variant("a")}).toDisplayText(), QStringLiteral("{1, a}"));
    EXPECT_EQ(Variant(d).toDisplayText(), QStringLiteral("15.12.2026"));
    EXPECT_EQ(Variant(false).toDisplayText(), QStringLiteral(".F."));
    // A null object pointer becomes nothing instead of a reference that leads nowhere.
    EXPECT_TRUE(Variant(static_cast<AutomationObject*>(nullptr)).isNothing());
}

}  // namespace
