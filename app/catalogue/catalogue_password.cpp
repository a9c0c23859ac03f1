#include "app/catalogue/catalogue_password.h"

#include "lib/registry_functions.h"
#include "platform/registry/registry.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>

namespace marovelion::catalogue {

namespace {

const QString kMarker = QStringLiteral("PBKDF2-SHA256");
constexpr int kIterations = 100000;

// PBKDF2 with HMAC-SHA-256 (32 bytes of key), from libcrypto; empty when it failed.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    QByteArray out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString storedPassword() { return RegistryReadString(QStringLiteral("LM"), kPasswordKey, kPasswordValue); }

platform::Status passwordStoreReadable() {
    return platform::registry::hiveStatus(platform::registry::Root::LocalMachine);
}

bool passwordIsSet(const QString& stored) { return !stored.trimmed().isEmpty(); }

bool passwordMatches(const QString& typed, const QString& stored) {
    const QString text = typed.trimmed();
    const QString value = stored.trimmed();
    if (value.isEmpty()) return text.isEmpty();
    const QStringList parts = value.split(QLatin1Char('$'));
    if (parts.size() == 4 && parts[0] == kMarker) {
        bool ok = false;
        const int iterations = parts[1].toInt(&ok);
        if (!ok || iterations < 1 || iterations > 10000000) return false;
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
        const QByteArray computed = pbkdf2(text.toUtf8(), salt, iterations);
        return !computed.isEmpty() && !hash.isEmpty() && sameBytes(computed, hash);
    }
    return text == value;
}

QString passwordStoredForm(const QString& password) {
    const QString text = password.trimmed();
    if (text.isEmpty()) return {};
    QByteArray salt(16, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1) return {};
    const QByteArray hash = pbkdf2(text.toUtf8(), salt, kIterations);
    if (hash.isEmpty()) return {};
    return kMarker + u'$' + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(hash.toBase64());
}

platform::Status storePassword(const QString& password) {
    const QString text = password.trimmed();
    const QString stored = passwordStoredForm(text);
    if (!text.isEmpty() && stored.isEmpty())
        return platform::Status::failure(QStringLiteral("Ich kann das Passwort nicht verschlüsseln."));
    if (!RegistryWrite(QStringLiteral("LM"), kPasswordKey, kPasswordValue, stored) || storedPassword() != stored)
        return platform::Status::failure(
            QStringLiteral("Ich kann das Passwort nicht speichern!\nFür diese Einstellung des Rechners fehlt Ihnen das "
                           "Schreibrecht."));
    return {};
}

}  // namespace marovelion::catalogue
