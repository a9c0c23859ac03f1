// The files of a folder that match some masks, kept as they were when taken, to be put back
// between the runs of a test: a kill test puts the table's files back before each kill.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

namespace testing_env {

class FileSnapshot {
public:
    FileSnapshot() = default;
    // Takes every file of `dir` that matches one of `masks` (letter case ignored) as it is now.
    FileSnapshot(QString dir, QStringList masks);

    // The files of the folder that match the masks now, by name.
    QStringList files() const;
    // How many files were taken.
    int taken() const { return static_cast<int>(taken_.size()); }
    // Removes the files that match the masks now and writes back those taken; false (with the
    // file's name in `failed`) when one cannot be written.
    bool restore(QString* failed = nullptr) const;

private:
    QString dir_;
    QStringList masks_;
    std::map<QString, QByteArray> taken_;
};

}  // namespace testing_env
