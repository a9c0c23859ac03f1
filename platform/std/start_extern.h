// Starting an outside program from the file-services library.
//
// The program and the working directory are Windows paths (resolved through platform/fs);
// the program is started directly, never through a shell, with its arguments as a list, so
// no character of an argument can run anything else. The program runs on its own (it is not
// ended with ours). An empty working directory means the current directory.
#pragma once

#include <QString>
#include <QStringList>

// Whether the program was started.
bool StartExtern(const QString& program, const QString& workingDirectory, const QStringList& arguments);

// The form with one argument text, handed to the program as one argument (an empty text as
// none): a help file name with blanks stays one name.
bool StartExtern(const QString& program, const QString& workingDirectory, const QString& argument);
