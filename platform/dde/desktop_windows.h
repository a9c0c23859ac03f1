// Top-level windows of other processes on the desktop (header only: the CAD simulator serves it).
//
// A Linux desktop gives a program no list of other programs' windows, so our programs that
// stand in for outside programs publish theirs: each owns a bus name beginning with
// desktopWindowsPrefix() and answers at "/windows" on the interface "de.korvalin.Desktop.Windows":
//   FindWindow(s title) -> t handle      a top-level window with that title (ignoring case), 0 none
//   ShowMaximized(t handle) -> b         shows it maximised and raises it
//   BringToFront(t handle) -> b          raises it and makes it active, keeping its size
// The prefix holds the scope of KORVALIN_DDE_SCOPE when set, so that parallel tests see only
// their own windows.
#pragma once

#include "platform/dde/dde_protocol.h"

#include <QCoreApplication>
#include <QString>

namespace platform::dde {

inline constexpr char kDesktopWindowsInterface[] = "de.korvalin.Desktop.Windows";

inline QString desktopWindowsPrefix() {
    QString prefix = QStringLiteral("de.korvalin.desktop.windows.");
    const QString scope = qEnvironmentVariable("KORVALIN_DDE_SCOPE");
    if (!scope.isEmpty()) prefix += ddeBusNamePart(scope) + QLatin1Char('.');
    return prefix;
}

// The name this process publishes its windows under.
inline QString desktopWindowsBusName() {
    return desktopWindowsPrefix() + QStringLiteral("p%1").arg(QCoreApplication::applicationPid());
}

}  // namespace platform::dde
