// General functions of the application core used by the project window and the object
// catalogue.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace marovelion {

// Whether the control or window is enabled itself (a disabled parent does not count).
bool ISENABLED(const QWidget* control);

// The file masks ("*.txt", "*.ods") of every type for which the desktop names a program (its
// MIME applications, platform/xdg/mime_apps.h), from the suffixes the shared MIME database gives
// the type, sorted without regard to case.
QStringList GETFILETYPES();

// Registers the controls of a control library file (a Windows path) in HKEY_CLASSES_ROOT,
// as the silent registration of the file would; no program is started. Answers 0 when the
// registration was written and -1 when the file holds no control known to this program.
// When the file does not exist, a warning box ("ActiveX-Control", text 60801 with the path)
// says so, and its answer is the result.
int REGISTEROCX(const QString& controlFile);

// Asks for the Topobase password with the masked input dialog; the empty text when
// cancelled. The password is handed to the caller only, never kept.
QString GETTBPASSWORT();

}  // namespace marovelion
