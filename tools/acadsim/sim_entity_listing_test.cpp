#include "tools/acadsim/sim_entity_listing.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

namespace acadsim {
namespace {

SimObject* item(SimModelSpace& ms, int i) {
    return objectOf(ms.invoke(QStringLiteral("Item"), CallKind::Method, {i}).value);
}

TEST(SimEntityListing, EntitiesAnswerWhatTheListingGives) {
    const QString path = testing_env::scratchDir() + QStringLiteral("/plan.jsonl");
    testing_env::writeFile(
        path,
        "# Plan\n"
        "{\"type\": \"AcDbPolyline\", \"layer\": \"ABC-DEF\", \"closed\": true, \"coordinates\": [0,0,10,0,10,5],"
        " \"xdata\": {\"Korvalin_NT\": [[1001, \"Korvalin_NT\"], [1000, \"12345\"]]}}\n"
        "\n"
        "{\"type\": \"AcDbBlockReference\", \"layer\": \"BAUM\", \"name\": \"360firl\", \"insertion\": [1,2], "
        "\"rotation\": 1.5}\n"
        "{\"type\": \"AcDbText\", \"text\": \"Flur 'Süd'\", \"insertion\": [5,6,7]}\n");
    SimModelSpace ms;
    QString error;
    ASSERT_TRUE(loadEntityListing(path, ms, &error)) << error.toStdString();
    ASSERT_EQ(ms.count(), 3);
    auto get = [](SimObject* o, const char* member) {
        return o->invoke(QString::fromLatin1(member), CallKind::PropertyGet, {}).value;
    };
    SimObject* line = item(ms, 0);
    EXPECT_EQ(get(line, "ObjectName").toString(), "AcDbPolyline");
    EXPECT_EQ(get(line, "Layer").toString(), "ABC-DEF");
    EXPECT_TRUE(get(line, "Closed").toBool());
    EXPECT_EQ(get(line, "Coordinates").toList().size(), 6);
    const QVariantList nt =
        line->invoke(QStringLiteral("GetXData"), CallKind::Method, {QStringLiteral("KORVALIN_NT")}).value.toList();
    ASSERT_EQ(nt.size(), 2);
    EXPECT_EQ(nt[0].toList(), (QVariantList{1001, 1000}));
    EXPECT_EQ(nt[1].toList(), (QVariantList{QStringLiteral("Korvalin_NT"), QStringLiteral("12345")}));
    const QVariantList none =
        line->invoke(QStringLiteral("GetXData"), CallKind::Method, {QStringLiteral("Korvalin_TB")}).value.toList();
    EXPECT_TRUE(none.value(0).toList().isEmpty() && none.value(1).toList().isEmpty());
    SimObject* block = item(ms, 1);
    EXPECT_EQ(get(block, "Name").toString(), "360firl");
    EXPECT_EQ(get(block, "InsertionPoint").toList(), (QVariantList{1.0, 2.0, 0.0}));
    EXPECT_DOUBLE_EQ(get(block, "Rotation").toDouble(), 1.5);
    SimObject* text = item(ms, 2);
    EXPECT_EQ(get(text, "TextString").toString(), QStringLiteral("Flur 'Süd'"));
    EXPECT_EQ(get(text, "Layer").toString(), "0");
    EXPECT_NE(get(text, "Handle").toString(), get(block, "Handle").toString());
}

TEST(SimEntityListing, ALineThatIsNoEntityIsNamed) {
    const QString path = testing_env::scratchDir() + QStringLiteral("/bad.jsonl");
    testing_env::writeFile(path, "{\"type\": \"AcDbText\"}\n{\"layer\": \"X\"}\n");
    SimModelSpace ms;
    QString error;
    EXPECT_FALSE(loadEntityListing(path, ms, &error));
    EXPECT_TRUE(error.contains("Zeile 2")) << error.toStdString();
    EXPECT_EQ(ms.count(), 1);
    EXPECT_FALSE(loadEntityListing(path + "x", ms, &error));
}

}  // namespace
}  // namespace acadsim
