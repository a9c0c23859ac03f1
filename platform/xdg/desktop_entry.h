// A desktop entry: one application's .desktop file, as freedesktop.org's desktop entry rules
// define it, read and started through GLib's GIO (GDesktopAppInfo).
//
// GIO reads the file (Type, TryExec, Exec, Path, Terminal, the localized keys) and builds the
// command from the Exec line the way the freedesktop rules say: quoting and escapes taken apart,
// field codes (%f %F %u %U %i %c %k) expanded for the files given, deprecated ones dropped.
// The command is started directly, never through a shell of ours, and runs on its own.
// An entry that is no application or whose program cannot be found does not load.
#pragma once

#include "platform/base/result.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace platform::xdg {

class DesktopEntry {
public:
    // The entry of the file `nativePath` (a regular file), or why it cannot be used.
    static Result<DesktopEntry> load(const QString& nativePath);

    // The file the entry came from.
    QString fileName() const;
    // The entry's Name, as shown to the user.
    QString name() const;
    // The Exec line as the file gives it.
    QString commandLine() const;
    // The program the Exec line runs (its first word), found on the search path when it names
    // no directory, as a canonical native path; empty when it cannot be found.
    QString program() const;
    // The working directory the entry names (Path), empty when it names none.
    QString workingDirectory() const;

    // Starts the entry's command for `files` (native paths; none starts the program empty).
    // It runs in the entry's own working directory, else in `workingDirectory` (native; empty:
    // ours). Answers once the program has been started, or why it could not be.
    Status launch(const QStringList& files, const QString& workingDirectory) const;

private:
    struct Impl;
    explicit DesktopEntry(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> d_;
};

}  // namespace platform::xdg
