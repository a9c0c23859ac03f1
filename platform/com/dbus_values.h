// Internal to platform/com: the wire form's values written into and read from a libdbus
// message, exactly as Qt D-Bus writes and reads them, so that a peer cannot tell our libdbus
// connections (the client's direct link, the server's direct socket) from Qt's.
//
// Writing takes the values encode() gives (and the few a server answers with besides: a text
// list, a D-Bus variant). libdbus ends the program when it is handed a malformed string or
// object path, so texts and paths are checked first: a text with a NUL or invalid UTF-8, or
// an invalid path, fails the write and nothing of the value is left in the message.
//
// Reading gives the values Qt D-Bus hands out for a message (variants as QDBusVariant, the two
// structures (ss) and (so) as the wire types), so that decode() reads either alike.
#pragma once

#include <QString>
#include <QVariant>

struct DBusMessageIter;

namespace platform::com::internal {

bool appendText(DBusMessageIter* it, const QString& text);
bool appendPath(DBusMessageIter* it, const QString& path);
// One value, with the type Qt D-Bus gives it on the wire.
bool appendValue(DBusMessageIter* it, const QVariant& value);
// One value inside a D-Bus variant.
bool appendVariant(DBusMessageIter* it, const QVariant& value);

// The text at `it` (a string, object path or signature).
QString basicText(DBusMessageIter* it);
// False for a value with no form in Qt's terms here (a dictionary, a structure other than the
// wire form's two); `why` then names its signature.
bool readValue(DBusMessageIter* it, QVariant* out, QString* why);

}  // namespace platform::com::internal
