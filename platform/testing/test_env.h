// What every test process gets from the test main.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace testing_env {

// A directory private to the running test case: every case starts with a new, empty one
// below processScratchDir(), and KORVALIN_REGISTRY_DIR and XDG_CONFIG_HOME point below it
// (unless a case of another test process started this one, see case_env.h). Outside a case
// (a suite's set-up), the process's own directory. The directories stay until the process ends.
QString scratchDir();
// A directory private to this test process, removed when it ends.
QString processScratchDir();

// A new, empty directory `name` (it may hold '/') below scratchDir(); one of that name left
// by an earlier step is removed first. Empty when it cannot be made.
QString freshDir(const QString& name);

// Writes `content` to the file `path`, making the directories it needs, and sets its time of
// last change when `modified` is valid. False when any of it fails.
bool writeFile(const QString& path, const QByteArray& content, const QDateTime& modified = {});

// The text as a Windows editor's "Unicode" save writes it: UTF-16 with its byte-order mark,
// little-endian unless asked otherwise.
QByteArray utf16WithMark(const QString& text, bool littleEndian = true);

// The source tree and the build tree (for fixtures under data/ and the built programs).
QString sourceDir();
QString binaryDir();
// The directory holding the built programs and libraries.
QString programDir();

}  // namespace testing_env
