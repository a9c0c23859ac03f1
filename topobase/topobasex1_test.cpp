/*
 * Checks that the outcome of creating a feature class keeps its meaning on the way through the
 * control, where it travels as a number. One test maps ClassCreation to the codes 0 to 3 and back.
 * The other asks for classes twice, first by member name on the bare automation object, then
 * through Topobasex1, which turns the number back into the outcome. The control must be registered
 * before it can be created or embedded, and a login and a topic must exist before a class can be
 * made.
 */
#include "topobase/topobasex1.h"

#include "platform/com/control_factory.h"
#include "topobase/tb_class_creation.h"
#include "topobase/testing/store_test_fixture.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace marovelion {
namespace {

using platform::com::CallKind;
using platform::com::Variant;

TEST(TopobaseClassCreation, EveryOutcomeHasTheNumberOfTheControlAndBack) {
    const struct {
        ClassCreation outcome;
        qint64 code;
    } cases[] = {{ClassCreation::ExistsAlready, 0},
                 {ClassCreation::Created, 1},
                 {ClassCreation::Refused, 2},
                 {ClassCreation::DatabaseFailed, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(controlCode(c.outcome), c.code);
        EXPECT_EQ(classCreationOfCode(c.code), c.outcome);
    }
    // Numbers outside 0 to 3 count as a failure of the database, so neither -1 nor 4 can be read
    // as a class that was made.
    EXPECT_EQ(classCreationOfCode(-1), ClassCreation::DatabaseFailed);
    EXPECT_EQ(classCreationOfCode(4), ClassCreation::DatabaseFailed);
    EXPECT_FALSE(creationFailed(ClassCreation::Created));
    EXPECT_FALSE(creationFailed(ClassCreation::ExistsAlready));
    EXPECT_TRUE(creationFailed(ClassCreation::Refused));
    EXPECT_TRUE(creationFailed(ClassCreation::DatabaseFailed));
}

// Scripts of the CAD side read the control's answer to CreateFeatureClass as a number; the
// wrapper gives the export the outcome of the same answer.
TEST(TopobaseControl, AnswersTheCreationOfAClassWithTheNumbersScriptsRead) {
    testing::BackendStore store(QStringLiteral("anna"), QStringLiteral("Geheim 7"));
    store.make(testing::Backend::GeoPackage, QStringLiteral("control.gpkg"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(registerTopobaseControl());
    QWidget container;
    auto created = platform::com::createControl(QString::fromLatin1(kTopobaseProgId), &container);
    ASSERT_TRUE(created && created->object);
    platform::com::AutomationObject& control = *created->object;
    // Gives -1 when the dispatch itself fails, which is none of the codes expected below, so a
    // failed call cannot pass for an answer.
    auto call = [&](const char* member, const platform::com::VariantList& args) {
        auto answer = control.dispatch(QString::fromLatin1(member), CallKind::Method, args);
        EXPECT_TRUE(answer) << member;
        return answer ? answer->integer() : qint64(-1);
    };
    call("OpenWithoutDialog", {store.user(), store.password(), store.service()});
    ASSERT_EQ(call("IsOpen", {}), 1);
    ASSERT_EQ(call("CreateTopic", {QStringLiteral("TB_Korvalin")}), 1);
    // The order of the rows matters: the first must create KV_A_B before kv_a_b, the same name in
    // another case, can answer 0. The three refusals are an unknown topic, an empty name and the
    // table type 7.
    const struct {
        const char* name;
        const char* topic;
        qint64 type;
        qint64 code;
    } cases[] = {{"KV_A_B", "TB_Korvalin", 1, 1},
                 {"kv_a_b", "TB_Korvalin", 1, 0},
                 {"KV_B_B", "Unbekannt", 1, 2},
                 {"", "TB_Korvalin", 1, 2},
                 {"KV_C_L", "TB_Korvalin", 7, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(
            call("CreateFeatureClass", {QString::fromLatin1(c.name), QString::fromLatin1(c.topic), c.type, qint64(0)}),
            c.code)
            << c.name;
    call("Close", {});
    EXPECT_EQ(
        call("CreateFeatureClass", {QStringLiteral("KV_D_B"), QStringLiteral("TB_Korvalin"), qint64(1), qint64(0)}), 3)
        << "no connection";

    Topobasex1 wrapper;
    // Not embedded: every call answers 0, which counts as a class that is there already.
    EXPECT_EQ(wrapper.CreateFeatureClass(QStringLiteral("KV_E_B"), QStringLiteral("TB_Korvalin"), 1, 0),
              ClassCreation::ExistsAlready);
    QWidget other;
    ASSERT_TRUE(wrapper.CreateEmbedding(&other));
    wrapper.OpenWithoutDialog(store.user(), store.password(), store.service());
    ASSERT_EQ(wrapper.IsOpen(), 1);
    // The first login's topic went with its transaction.
    ASSERT_EQ(wrapper.CreateTopic(QStringLiteral("TB_Korvalin")), 1);
    // The same arguments gave ExistsAlready before the embedding; Created here shows that the
    // earlier call put nothing into the store.
    EXPECT_EQ(wrapper.CreateFeatureClass(QStringLiteral("KV_E_B"), QStringLiteral("TB_Korvalin"), 1, 0),
              ClassCreation::Created);
    EXPECT_EQ(wrapper.CreateFeatureClass(QStringLiteral("KV_E_B"), QStringLiteral("TB_Korvalin"), 1, 0),
              ClassCreation::ExistsAlready);
    EXPECT_EQ(wrapper.CreateFeatureClass(QStringLiteral("KV_F_B"), QStringLiteral("Unbekannt"), 1, 0),
              ClassCreation::Refused);
    EXPECT_FALSE(wrapper.LastError().isEmpty());
    wrapper.Close();
}

}  // namespace
}  // namespace marovelion
