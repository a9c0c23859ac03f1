// The catalogue password: where it is kept and how a typed text is tested against it. The
// catalogue opens only after the password was typed; the security dialog sets, changes and
// removes it.
//
// Storage: HKEY_LOCAL_MACHINE "SOFTWARE\Veldrak\Korvalin\Marovelion5\Objektverwaltung", value
// "Passwort", which every user reads and only the administrator changes (the machine's hive,
// platform/registry/registry.h). A password is set when the value, trimmed, is not empty. The
// value holds a salted one-way hash, PBKDF2 with HMAC-SHA-256 from libcrypto:
// "PBKDF2-SHA256$<iterations>$<salt, base64>$<hash, base64>" with a random salt of 16 bytes.
// A value without the marker is a plain-text password of an earlier version, which stays valid
// until a new password is stored.
//
// Check rule: a typed text matches when, trimmed, it hashes to the stored hash (or equals the
// trimmed plain-text value); case counts. With no password set only the empty text matches.
#pragma once

#include "app/core/common/registry_root.h"
#include "platform/base/result.h"

#include <QString>

namespace marovelion::catalogue {

inline const QString kPasswordKey = kRegistryRoot + QStringLiteral("\\Objektverwaltung");
inline const QString kPasswordValue = QStringLiteral("Passwort");

// The stored value ("" when missing).
QString storedPassword();
// Whether the machine's hive can be read; otherwise the German reason. A hive that cannot be
// read must not count as "no password": the catalogue then stays shut.
platform::Status passwordStoreReadable();
bool passwordIsSet(const QString& stored);
bool passwordMatches(const QString& typed, const QString& stored);
// The stored form of a new password (trimmed first); the empty text for an empty password (and
// when the hash could not be made).
QString passwordStoredForm(const QString& password);
// Writes the stored form of `password` (an empty one removes the lock) and reads it back; a
// write the user has no right to (the machine's hive, registry.h) fails with a German text.
platform::Status storePassword(const QString& password);

}  // namespace marovelion::catalogue
