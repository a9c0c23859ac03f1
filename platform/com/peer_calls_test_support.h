// Test support for platform/com: a call of Invoke as a Qt D-Bus client writes it, and the wait
// for the answer to a call, for the tests that talk to a server's direct socket.
#pragma once

#include "platform/com/automation_object.h"
#include "platform/com/bus_internal.h"
#include "platform/testing/process_harness.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace platform::com::testing_peer {

// Invoke(member, Method, args) on the object at `path`.
inline QDBusMessage invokeMessage(const QString& path, const QString& member, const QVariantList& args) {
    QDBusMessage msg = QDBusMessage::createMethodCall(QString(), path, QString::fromLatin1(internal::kInterface),
                                                      QStringLiteral("Invoke"));
    QDBusArgument list;
    list.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QVariant& a : args) list << QDBusVariant(a);
    list.endArray();
    msg << member << static_cast<int>(CallKind::Method) << QVariant::fromValue(list);
    return msg;
}

// The answer, once it came (events are served meanwhile); a failed expectation if it did not.
inline QDBusMessage answerOf(const QDBusPendingCall& call) {
    QDBusPendingCall pending = call;
    EXPECT_TRUE(testing_env::waitFor([&] { return pending.isFinished(); }));
    return pending.reply();
}

}  // namespace platform::com::testing_peer
