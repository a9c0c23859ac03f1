// The system's own error texts in German messages.
//
// What the system or a library says of a failure ("Permission denied", "Couldn't connect to
// server") is in its own language and words; a message for the user says in German what could
// not be done and carries that text only as a detail after the reason:
//   "Die Datei X kann nicht geöffnet werden" + systemDetail(text)
//   -> "Die Datei X kann nicht geöffnet werden (Systemmeldung: Permission denied)".
// An empty text adds nothing.
#pragma once

#include <QString>

#include <cstring>

namespace platform {

inline QString systemDetail(const QString& systemText) {
    const QString text = systemText.trimmed();
    return text.isEmpty() ? QString() : QStringLiteral(" (Systemmeldung: %1)").arg(text);
}

// The detail of an errno value.
inline QString errnoDetail(int err) { return systemDetail(QString::fromLocal8Bit(std::strerror(err))); }

}  // namespace platform
