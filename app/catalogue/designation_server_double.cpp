// A stand-in of the designation server for the catalogue's tests: claims the bus name of the
// ProgID given and writes every call it receives, one line each ("member<TAB>arg<TAB>..."), to
// the log file given, flushed at once so that a test reads it while the double runs.
//
//   designation_server_double --progid <ProgID> --log <file> [/Automation]
#include "platform/com/local_server.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace platform::com;

namespace {

class LoggingServer : public AutomationObject {
public:
    LoggingServer(QObject* parent, QString log) : AutomationObject(parent), log_(std::move(log)) {}

    platform::Result<Variant> invoke(CallContext& call) override {
        QStringList line{call.member().toUpper()};
        for (const Variant& a : call.args())
            line << (a.type() == Variant::Type::Integer ? QString::number(a.integer()) : a.text());
        QFile f(log_);
        if (f.open(QIODevice::Append | QIODevice::Text)) f.write((line.join(u'\t') + u'\n').toUtf8());
        return Variant();
    }

private:
    QString log_;
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QString progId, log;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--progid")) progId = args[i + 1];
        if (args[i] == QLatin1String("--log")) log = args[i + 1];
    }
    if (progId.isEmpty() || log.isEmpty()) {
        std::fprintf(stderr, "usage: designation_server_double --progid <ProgID> --log <file>\n");
        return 2;
    }
    LocalServer server;
    server.setInteractive(true);  // it stays when its clients let go, as a started KVFSServ does
    LoggingServer root(&server, log);
    if (platform::Status s = server.registerClass(progId, &root); !s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.message()));
        return 3;
    }
    QFile started(log);
    if (started.open(QIODevice::Append | QIODevice::Text)) started.write("STARTED\n");
    started.close();
    // A test that died leaves no server behind for long.
    QTimer::singleShot(5 * 60 * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    server.shutdown();
    return rc;
}
