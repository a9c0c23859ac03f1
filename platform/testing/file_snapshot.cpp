/*
 * Holds the contents of a folder's matching files in memory and writes them back from there.
 */
#include "platform/testing/file_snapshot.h"

#include <QDir>
#include <QFile>

namespace testing_env {

FileSnapshot::FileSnapshot(QString dir, QStringList masks) : dir_(std::move(dir)), masks_(std::move(masks)) {
    for (const QString& name : files()) {
        QFile f(QDir(dir_).filePath(name));
        taken_[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
}

QStringList FileSnapshot::files() const {
    return QDir(dir_).entryList(masks_, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool FileSnapshot::restore(QString* failed) const {
    // files() lists the folder afresh, so files created since the snapshot go too; writing back
    // alone would leave them.
    for (const QString& name : files()) QFile::remove(QDir(dir_).filePath(name));
    for (const auto& [name, content] : taken_) {
        QFile f(QDir(dir_).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            if (failed) *failed = name;
            // Stops at the first failure: taken files later in name order stay removed.
            return false;
        }
    }
    return true;
}

}  // namespace testing_env
