// Variants <-> xBase runtime values.
#include "platform/com/xbase_variant.h"

#include <gtest/gtest.h>

using platform::Result;
using namespace platform::com;
namespace xb = platform::xbase;

namespace {

TEST(XbaseVariant, ValuesMapBothWays) {
    const QDate day(2026, 12, 15);
    struct Case {
        Variant variant;
        xb::Value value;
    };
    const Case cases[] = {
        {Variant(), xb::Value()},
        {Variant(QStringLiteral("Grün")), xb::Value(QStringLiteral("Grün"))},
        {Variant(QString()), xb::Value(QString())},
        {Variant(42), xb::Value(42)},
        {Variant(2.5), xb::Value(2.5)},
        {Variant(true), xb::Value(true)},
        {Variant(day), xb::Value(day)},
        {Variant(QDate()), xb::Value::emptyDate()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toValue(c.variant), c.value) << qPrintable(c.variant.toDisplayText());
        EXPECT_EQ(toVariant(c.value), c.variant) << qPrintable(c.value.toDisplayText());
    }
    // Missing is NIL to the runtime; a number with decimals stays a number even when whole.
    EXPECT_TRUE(toValue(Variant::missing()).isNil());
    EXPECT_EQ(toVariant(xb::Value::number(3.0, 2)), Variant(3.0));
    EXPECT_EQ(toVariant(xb::Value::symbol("TAB_INFO")), Variant(QStringLiteral("TAB_INFO")));

    const Variant nested(VariantList{Variant(1), Variant(VariantList{Variant("a"), Variant(day)})});
    const xb::Value asValue = toValue(nested);
    ASSERT_TRUE(asValue.isArray());
    ASSERT_EQ(asValue.items().size(), 2u);
    EXPECT_EQ(asValue.items()[1].items()[1], xb::Value(day));
    EXPECT_EQ(toVariant(asValue), nested);
}

TEST(XbaseVariant, ObjectReferencesSurviveTheRoundTrip) {
    AutomationObject target;
    target.addProperty("Name", [](CallContext&) -> Result<Variant> { return Variant(QStringLiteral("Ziel")); });
    const xb::Value v = toValue(Variant(static_cast<AutomationObject*>(&target)));
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v.objectValue()->className(), QStringLiteral("OLEAUTOOBJECT"));
    const Variant back = toVariant(v);
    ASSERT_TRUE(back.isObject());
    EXPECT_EQ(back.object().local(), &target);
    EXPECT_EQ(AutomationClient::fromVariant(back).value().get("name").value().text(), QStringLiteral("Ziel"));
}

}  // namespace
