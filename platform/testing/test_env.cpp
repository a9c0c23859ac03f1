#include "platform/testing/test_env.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvtest-XXXXXX"));
    return dir;
}
}  // namespace

namespace testing_env {

QString scratchDir() { return scratch().path(); }

QString sourceDir() {
    QString s = qEnvironmentVariable("KORVALIN_SOURCE_DIR");
    return s.isEmpty() ? QStringLiteral(KV_SOURCE_DIR) : s;
}

QString binaryDir() {
    QString s = qEnvironmentVariable("KORVALIN_BINARY_DIR");
    return s.isEmpty() ? QStringLiteral(KV_BINARY_DIR) : s;
}

QString programDir() { return binaryDir() + QStringLiteral("/bin"); }

}  // namespace testing_env
