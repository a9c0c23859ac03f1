// The recent-projects list of the shell: five names under HKEY_CURRENT_USER
// "SOFTWARE\Veldrak\Korvalin\Marovelion5\Projekte", values "1" (newest) to "5" (oldest).
#pragma once

#include "app/core/common/registry_root.h"
#include "platform/base/result.h"

#include <QString>
#include <QStringList>

namespace marovelion {

inline const QString kRecentProjectsKey = kRegistryRoot + QStringLiteral("\\Projekte");

// The five values, absent ones as the empty text.
QStringList ReadRecentProjects();
// Fails with the German reason when the user's settings take the list not whole.
platform::Status WriteRecentProjects(const QStringList& five);
// The list after opening `name`: a new name goes to the top and the oldest drops out; a
// listed one moves to the top (compared exactly); the top one leaves the list as it is.
QStringList RotateRecentProjects(const QStringList& five, const QString& name);
// The list after a project was renamed: every entry of the old name (trimmed, compared by the
// engine's Upper) takes the new one; the others stay where they are.
QStringList RenameRecentProject(const QStringList& five, const QString& oldName, const QString& newName);
// "n Projekt geöffnet" / "n Projekte geöffnet".
QString OpenProjectsText(int count);

}  // namespace marovelion
