// The release-14 command channel on the session bus (header only: the CAD simulator serves it).
//
// A DDE service name maps to the bus name "de.korvalin.dde." + the service in lower case
// (characters other than a-z, 0-9 and "." become "_"), followed by "." + the scope when the
// environment variable KORVALIN_DDE_SCOPE is set (so that parallel tests each have their own
// channel; a server started by a client inherits the client's environment). The server
// answers at "/" on the interface "de.korvalin.Dde":
//   Connect(s topic) -> u conversation     fails for an unknown topic
//   Execute(u conversation, s command)     one execute transaction, no item
//   Disconnect(u conversation)
// A failed transaction is a D-Bus error reply.
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::dde {

inline constexpr char kDdeInterface[] = "de.korvalin.Dde";
inline constexpr char kAcadDdeService[] = "autocad.r14.dde";
inline constexpr char kAcadDdeTopic[] = "SYSTEM";

inline QString ddeBusNamePart(const QString& text) {
    QString out;
    for (QChar c : text.toLower()) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        out += plain ? c : QLatin1Char('_');
    }
    // A bus name element must not begin with a digit.
    QString fixed;
    bool elementStart = true;
    for (QChar c : out) {
        if (elementStart && c.isDigit()) fixed += QLatin1Char('_');
        fixed += c;
        elementStart = c == QLatin1Char('.');
    }
    return fixed;
}

inline QString ddeBusName(const QString& service) {
    QString name = QStringLiteral("de.korvalin.dde.") + ddeBusNamePart(service);
    const QString scope = qEnvironmentVariable("KORVALIN_DDE_SCOPE");
    if (!scope.isEmpty()) name += QLatin1Char('.') + ddeBusNamePart(scope);
    return name;
}

}  // namespace platform::dde
