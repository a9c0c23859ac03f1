// Handing a document, a folder or an address to the desktop's opener (xdg-open).
//
// The opener is started directly with the target as its one argument, never through a shell,
// so no character of a file name or address can run anything else. Tests replace the opener.
#pragma once

#include <QString>

#include <functional>

namespace marovelion {

// The system's result of an open request: greater than 32 when it was handed on, 2 (file not
// found) when the opener could not be started or the file is missing, kNoAssociation when the
// desktop names no program for an address of that kind (a web or mail address).
inline constexpr int kNoAssociation = 31;
int DesktopOpen(const QString& target, const QString& workingDirectory = {});

// Replaces the opener (tests); an empty function restores xdg-open.
using DesktopOpener = std::function<int(const QString& target, const QString& workingDirectory)>;
void SetDesktopOpener(DesktopOpener opener);

}  // namespace marovelion
