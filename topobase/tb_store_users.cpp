// The users of a GeoPackage store and their password hashes (libsodium's Argon2id string form).
#include "topobase/tb_store.h"

#include "topobase/tb_store_support.h"

#include <sodium.h>

namespace marovelion {

using tb_store_support::usableName;

namespace {

// The static keeps the result of the first call for the life of the process. sodium_init() answers
// 0 on its first success, 1 when the library was already set up and -1 on failure, so both 0 and 1
// count as ready.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

Status TopobaseStore::checkLogin(const QString& user, const QString& password) {
    if (!sodiumReady()) return fail(QStringLiteral("Die Kennwortprüfung (libsodium) steht nicht zur Verfügung"));
    QVariantList row;
    if (auto s = run(QStringLiteral("SELECT password_hash FROM tb_user WHERE lower(name) = lower(?)"), {user}, &row);
        !s)
        return fail(QStringLiteral("Die Datei ist keine Topobase-Datenbank"));
    // With no matching row, value(0) is an invalid variant and stored becomes empty, just as for a
    // NULL hash.
    const QByteArray stored = row.value(0).toString().toLatin1();
    const QByteArray pw = password.toUtf8();
    // An unknown name, an absent hash and a wrong password all end in the same message, so the
    // answer does not tell which names exist. The salt and the cost limits are read from the
    // stored string itself.
    if (row.isEmpty() || stored.isEmpty() ||
        crypto_pwhash_str_verify(stored.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) != 0)
        return fail(QStringLiteral("Benutzername oder Kennwort ist falsch"));
    return Status();
}

// Also changes a password: when the name is already there, the insert turns into an update of its
// hash.
Status TopobaseStore::addUser(const QString& user, const QString& password) {
    if (isPostgres()) return fail(QStringLiteral("Benutzer einer PostgreSQL-Datenbank verwaltet der Datenbankserver"));
    if (!database().isOpen()) return fail(QStringLiteral("Keine Verbindung zu Topobase"));
    if (!usableName(user)) return fail(QStringLiteral("Ungültiger Benutzername"));
    // An empty password would let anyone who knows the name in.
    if (password.isEmpty()) return fail(QStringLiteral("Das Kennwort darf nicht leer sein"));
    if (!sodiumReady()) return fail(QStringLiteral("Die Kennwortprüfung (libsodium) steht nicht zur Verfügung"));
    const QByteArray pw = password.toUtf8();
    // STRBYTES counts the closing zero byte. The string is plain ASCII, so it passes unchanged
    // through fromLatin1 here and toLatin1 in checkLogin().
    char hash[crypto_pwhash_STRBYTES];
    // Both limits are written into the hash string, so hashes stored earlier still verify after
    // the constants here change.
    if (crypto_pwhash_str(hash, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return fail(QStringLiteral("Das Kennwort kann nicht verschlüsselt werden"));
    return run(QStringLiteral("INSERT INTO tb_user (name, password_hash) VALUES (?, ?) "
                              "ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash"),
               {user, QString::fromLatin1(hash)});
}

Status TopobaseStore::removeUser(const QString& user) {
    if (isPostgres()) return fail(QStringLiteral("Benutzer einer PostgreSQL-Datenbank verwaltet der Datenbankserver"));
    QVariantList row;
    if (auto s = run(QStringLiteral("SELECT name FROM tb_user WHERE lower(name) = lower(?)"), {user}, &row); !s)
        return s;
    // A DELETE that matches no row is no error in SQL, so the name is looked up first to report an
    // unknown user.
    if (row.isEmpty()) return fail(QStringLiteral("Den Benutzer %1 gibt es nicht").arg(user));
    return run(QStringLiteral("DELETE FROM tb_user WHERE lower(name) = lower(?)"), {user});
}

}  // namespace marovelion
