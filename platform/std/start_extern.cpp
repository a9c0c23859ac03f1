#include "platform/std/start_extern.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"

#include <QFileInfo>
#include <QProcess>

bool StartExtern(const QString& program, const QString& workingDirectory, const QStringList& arguments) {
    if (program.trimmed().isEmpty()) return false;
    const platform::Result<QString> executable = platform::fs::nativePath(program.trimmed());
    if (!executable || !QFileInfo(*executable).isFile() || !QFileInfo(*executable).isExecutable()) return false;
    const QString dirText =
        workingDirectory.trimmed().isEmpty() ? platform::fs::currentDirectory() : workingDirectory.trimmed();
    const platform::Result<QString> dir = platform::fs::nativePath(dirText);
    if (!dir || !QFileInfo(*dir).isDir()) return false;
    QProcess process;
    process.setProgram(*executable);
    process.setArguments(arguments);
    process.setWorkingDirectory(*dir);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

bool StartExtern(const QString& program, const QString& workingDirectory, const QString& argument) {
    return StartExtern(program, workingDirectory, argument.isEmpty() ? QStringList() : QStringList{argument});
}
