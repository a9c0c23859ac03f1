// The desktop's applications by MIME type: which program the desktop names for a type, as the
// freedesktop.org MIME applications rules list them (mimeapps.list in the configuration and
// application directories, the defaults first, then the applications' own mimeinfo.cache), and
// which types have one at all. A URL's scheme is the type "x-scheme-handler/<scheme>".
//
// The directories are those of the XDG base directories (XDG_CONFIG_HOME, XDG_CONFIG_DIRS,
// XDG_DATA_HOME, XDG_DATA_DIRS and their defaults), read on every call.
#pragma once

#include "platform/base/result.h"
#include "platform/xdg/desktop_entry.h"

#include <QString>
#include <QStringList>

namespace platform::xdg {

// The first listed application that can be started for one of the types (a type and its
// aliases), or why there is none (a German text naming no type).
Result<DesktopEntry> applicationForTypes(const QStringList& mimeNames);

// The application for the scheme of an address ("https", "mailto"), or why there is none.
Result<DesktopEntry> applicationForScheme(const QString& scheme);

// The MIME types for which an application that can be started is listed, sorted.
QStringList typesWithApplications();

}  // namespace platform::xdg
