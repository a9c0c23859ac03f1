#include "platform/com/component_object.h"

#include "platform/com/local_server.h"

#include <gtest/gtest.h>

using namespace platform::com;

namespace {

Variant get(ComponentObject& component, const char* name) {
    const auto answer = component.dispatch(QString::fromLatin1(name), CallKind::Get, {});
    EXPECT_TRUE(answer.ok()) << name << ": " << answer.message().toStdString();
    return answer.ok() ? answer.value() : Variant();
}

TEST(ComponentObject, FollowsTheServersInteractiveStateAndLocks) {
    LocalServer server(QStringList{"srv", "/Automation"});
    ComponentObject component(&server);
    EXPECT_EQ(get(component, "INTERACTIVE"), Variant(false));
    EXPECT_EQ(get(component, "LOCKED"), Variant(false));
    EXPECT_EQ(get(component, "CLIENTCOUNT"), Variant(0));
    server.setInteractive(true);
    server.lock();
    EXPECT_EQ(get(component, "INTERACTIVE"), Variant(true));
    EXPECT_EQ(get(component, "LOCKED"), Variant(true));
    server.unlock();
    EXPECT_EQ(get(component, "LOCKED"), Variant(false));
}

TEST(ComponentObject, WithoutAServerAnswersFalseAndNoClientsAndTakesNoPut) {
    ComponentObject component(nullptr);
    EXPECT_EQ(get(component, "INTERACTIVE"), Variant(false));
    EXPECT_EQ(get(component, "LOCKED"), Variant(false));
    EXPECT_EQ(get(component, "CLIENTCOUNT"), Variant(0));
    EXPECT_FALSE(component.dispatch(QStringLiteral("LOCKED"), CallKind::Put, {Variant(true)}).ok());
}

}  // namespace
