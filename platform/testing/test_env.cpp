/*
 * Gives tests their directories, files and paths. Scratch space has two levels: one temporary
 * directory for the process and, while setCaseScratchDir has named one, the case's own, which
 * scratchDir prefers and freshDir builds on. Source and build trees come from the environment, or
 * from paths compiled in when the variable is unset or empty.
 */
#include "platform/testing/test_env.h"

#include "platform/testing/case_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

namespace {
// Made at the first call and removed by the static's destructor at exit.
QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvtest-XXXXXX"));
    return dir;
}

// Threads a case starts may ask for its directory while the main thread moves on.
QMutex caseDirMutex;
QString caseDir;
}  // namespace

namespace testing_env {

QString processScratchDir() { return scratch().path(); }

QString scratchDir() {
    QMutexLocker lock(&caseDirMutex);
    return caseDir.isEmpty() ? processScratchDir() : caseDir;
}

void setCaseScratchDir(const QString& dir) {
    QMutexLocker lock(&caseDirMutex);
    caseDir = dir;
}

QString freshDir(const QString& name) {
    const QString dir = scratchDir() + u'/' + name;
    QDir(dir).removeRecursively();
    return QDir().mkpath(dir) ? dir : QString();
}

QByteArray utf16WithMark(const QString& text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        // Each code unit is split by value, whatever the machine's byte order: 'ü', 00FC, becomes
        // FC 00 in little-endian and 00 FC in big-endian.
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& content, const QDateTime& modified) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile f(path);
    // A short write, as on a full disk, fails too.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.flush()) return false;
    // Stamped after the last write: a flush at close would stamp the file again.
    return !modified.isValid() || f.setFileTime(modified, QFileDevice::FileModificationTime);
}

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
