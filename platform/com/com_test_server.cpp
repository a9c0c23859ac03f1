// A small automation server for the tests of platform/com.
//
//   com_test_server --progid <ProgID> [/Automation]
//
// Registers a class object for the ProgID whose members exercise the layer: variants round
// trip, object references, malformed calls, a modal window and a deferred answer, and the
// server's client bookkeeping.
#include "platform/com/automation_client.h"
#include "platform/com/bus_internal.h"
#include "platform/com/local_server.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <unistd.h>
#include <cstdio>

using platform::Result;
using namespace platform::com;

namespace {

QString describe(const Variant& v) {
    switch (v.type()) {
    case Variant::Type::Nothing: return QStringLiteral("nothing");
    case Variant::Type::Missing: return QStringLiteral("missing");
    case Variant::Type::Text: return QStringLiteral("text:") + v.text();
    case Variant::Type::Integer: return QStringLiteral("integer:") + QString::number(v.integer());
    case Variant::Type::Number: return QStringLiteral("number:") + QString::number(v.number(), 'g', 15);
    case Variant::Type::Logical: return QStringLiteral("logical:") + (v.logical() ? "true" : "false");
    case Variant::Type::Date: return QStringLiteral("date:") + v.date().toString(Qt::ISODate);
    case Variant::Type::Array: {
        QStringList parts;
        for (const Variant& e : v.array()) parts << describe(e);
        return QStringLiteral("array:[") + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case Variant::Type::Object: return QStringLiteral("object");
    }
    return {};
}

class Counter : public AutomationObject {
public:
    Counter(qint64 start, QObject* parent) : AutomationObject(parent), value_(start) {
        addProperty(QStringLiteral("Value"), [this](CallContext&) -> Result<Variant> { return Variant(value_); });
        addMethod(
            QStringLiteral("Increment"), [this](CallContext&) -> Result<Variant> { return Variant(++value_); }, 0, 0);
    }

private:
    qint64 value_;
};

// Answers every malformed call with nothing, as an application object must.
class Lenient : public AutomationObject {
public:
    explicit Lenient(QObject* parent) : AutomationObject(parent) {
        addProperty(QStringLiteral("Malformed"),
                    [this](CallContext&) -> Result<Variant> { return Variant(malformed_); });
        addMethod(
            QStringLiteral("Twice"),
            [](CallContext& c) -> Result<Variant> {
                if (!c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
                return Variant(c.arg(0).number() * 2);
            },
            1, 1);
    }
    Result<Variant> malformedCall(CallContext&, CallError, const QString& message) override {
        ++malformed_;
        std::fprintf(stderr, "malformed: %s\n", qPrintable(message));
        return Variant();
    }

private:
    qint64 malformed_ = 0;
};

class TestServer : public AutomationObject {
public:
    explicit TestServer(LocalServer* server) : server_(server) {
        addMethod(
            QStringLiteral("Echo"), [](CallContext& c) -> Result<Variant> { return c.arg(0); }, 1, 1);
        addMethod(QStringLiteral("EchoAll"), [](CallContext& c) -> Result<Variant> { return Variant(c.args()); });
        addMethod(QStringLiteral("Describe"), [](CallContext& c) -> Result<Variant> {
            QStringList parts;
            for (const Variant& v : c.args()) parts << describe(v);
            return Variant(parts.join(QLatin1Char('|')));
        });
        addMethod(
            QStringLiteral("Add"),
            [](CallContext& c) -> Result<Variant> {
                for (int i = 0; i < 2; ++i)
                    if (!c.arg(i).isNumeric()) return c.argumentTypeError(i, QStringLiteral("Zahl"));
                if (c.arg(0).isInteger() && c.arg(1).isInteger())
                    return Variant(c.arg(0).integer() + c.arg(1).integer());
                return Variant(c.arg(0).number() + c.arg(1).number());
            },
            2, 2);
        addMethod(
            QStringLiteral("Fail"),
            [](CallContext&) -> Result<Variant> {
                return Result<Variant>::failure(QStringLiteral("Absichtlich fehlgeschlagen"));
            },
            0, 0);
        addProperty(
            QStringLiteral("Name"), [this](CallContext&) -> Result<Variant> { return Variant(name_); },
            [this](CallContext& c) -> Result<Variant> {
                if (!c.arg(0).isText()) return c.argumentTypeError(0, QStringLiteral("Text"));
                name_ = c.arg(0).text();
                return Variant(name_);
            });
        addProperty(QStringLiteral("Pid"), [](CallContext&) -> Result<Variant> { return Variant(qint64(getpid())); });
        addProperty(QStringLiteral("ClientCount"),
                    [this](CallContext&) -> Result<Variant> { return Variant(server_->clientCount()); });
        addProperty(QStringLiteral("Interactive"),
                    [this](CallContext&) -> Result<Variant> { return Variant(server_->interactive()); });
        addMethod(
            QStringLiteral("NewCounter"),
            [this](CallContext& c) -> Result<Variant> {
                return Variant(static_cast<AutomationObject*>(new Counter(c.arg(0).integer(), this)));
            },
            0, 1);
        addMethod(
            QStringLiteral("ValueOf"),
            [](CallContext& c) -> Result<Variant> {
                AutomationObject* o = c.arg(0).object().local();
                if (!o) return c.argumentTypeError(0, QStringLiteral("Objekt dieses Servers"));
                return o->dispatch(QStringLiteral("Value"), CallKind::Get, {});
            },
            1, 1);
        // Calls back into an object the caller passed, while the caller waits for this answer.
        addMethod(
            QStringLiteral("CallBack"),
            [](CallContext& c) -> Result<Variant> {
                Result<AutomationClient> target = AutomationClient::fromVariant(c.arg(0));
                if (!target) return c.argumentTypeError(0, QStringLiteral("Objekt"));
                return target->get(c.arg(1).text());
            },
            2, 2);
        addProperty(QStringLiteral("Lenient"), [this](CallContext&) -> Result<Variant> {
            if (!lenient_) lenient_ = new Lenient(this);
            return Variant(static_cast<AutomationObject*>(lenient_));
        });
        // A modal window: the answer leaves when it closes; calls go on being served meanwhile.
        addMethod(
            QStringLiteral("Modal"),
            [this](CallContext&) -> Result<Variant> {
                QDialog dialog;
                dialog_ = &dialog;
                const int rc = dialog.exec();
                dialog_ = nullptr;
                return Variant(rc == QDialog::Accepted ? QStringLiteral("closed") : QStringLiteral("rejected"));
            },
            0, 0);
        // The same with an answer given later, without a nested loop.
        addMethod(
            QStringLiteral("Later"),
            [this](CallContext& c) -> Result<Variant> {
                later_ = c.defer();
                return Variant();
            },
            0, 0);
        // An answer promised and then forgotten.
        addMethod(
            QStringLiteral("Unanswered"),
            [](CallContext& c) -> Result<Variant> {
                c.defer();
                return Variant();
            },
            0, 0);
        addProperty(QStringLiteral("IsModalOpen"), [this](CallContext&) -> Result<Variant> {
            return Variant(!dialog_.isNull() || (later_.isValid() && !later_.isFinished()));
        });
        addMethod(
            QStringLiteral("CloseModal"),
            [this](CallContext&) -> Result<Variant> {
                bool closed = false;
                if (dialog_) {
                    // After this answer has left, so that the closing client is not behind the
                    // answer of the modal call.
                    QTimer::singleShot(0, dialog_.data(), &QDialog::accept);
                    closed = true;
                }
                if (later_.isValid() && !later_.isFinished()) {
                    later_.finish(Variant(QStringLiteral("later")));
                    closed = true;
                }
                return Variant(closed);
            },
            0, 0);
        addMethod(
            QStringLiteral("Quit"),
            [](CallContext&) -> Result<Variant> {
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                return Variant(true);
            },
            0, 0);
    }

private:
    LocalServer* server_;
    QString name_;
    QPointer<QDialog> dialog_;
    DeferredReply later_;
    Lenient* lenient_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Closing the modal window of a call must not end the server.
    app.setQuitOnLastWindowClosed(false);
    QString progId;
    int unclaimedMs = -1;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--progid")) progId = args[i + 1];
        if (args[i] == QLatin1String("--unclaimed-ms")) unclaimedMs = args[i + 1].toInt();
        // Direct connections only from this user: another one's makes every client use the bus.
        if (args[i] == QLatin1String("--direct-uid"))
            platform::com::internal::Bus::instance().setPeerUidForTesting(static_cast<uid_t>(args[i + 1].toUInt()));
    }
    if (progId.isEmpty()) {
        std::fprintf(stderr, "usage: com_test_server --progid <ProgID> [/Automation]\n");
        return 2;
    }
    LocalServer server;
    if (unclaimedMs >= 0) server.setUnclaimedTimeout(unclaimedMs);
    TestServer root(&server);
    if (platform::Status s = server.registerClass(progId, &root); !s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.message()));
        return 3;
    }
    // A test that died before it could bind leaves no server behind for long.
    QTimer::singleShot(5 * 60 * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    server.shutdown();
    return rc;
}
